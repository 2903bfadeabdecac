#include "tools/root/tform4.h"

#include "tools/root/roottext.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <exception>
#include <limits>
#include <utility>

namespace {

const QString kCaption = QStringLiteral("开方快捷输入");
const QString kIncompleteText = QStringLiteral("您没有完整填写所需内容！");
const QString kIncompleteCaption = QStringLiteral("注意！");
// The root sign and the bar over the radicand box: "√" and twelve full-width macrons.
const QString kRootSign = QStringLiteral("√￣￣￣￣￣￣￣￣￣￣￣￣");

void SetTextColour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

TForm4::TForm4(ui::MessageBoxes& messages, std::function<void(const QString&)> appendToExpression,
               QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_messages(messages), m_appendToExpression(std::move(appendToExpression)),
      m_label1(new QLabel(kRootSign, this)), m_edit1(new QLineEdit(this)), m_edit2(new QLineEdit(this)),
      m_button1(new QPushButton(QStringLiteral("确定"), this)),
      m_button2(new QPushButton(QStringLiteral("返回"), this)) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(kCaption);
    setModal(true);

    // A Song-style face as the dialog was drawn for; fontconfig falls back to a CJK face
    // where none of these is installed.
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(16);
    font.setBold(true);
    setFont(font);

    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setGeometry(48, 44, 221, 16);

    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_edit1->setGeometry(16, 24, 41, 24);
    SetTextColour(m_edit1, QPalette::Text, Qt::red);

    m_edit2->setObjectName(QStringLiteral("Edit2"));
    m_edit2->setGeometry(68, 52, 201, 24);
    SetTextColour(m_edit2, QPalette::Text, Qt::blue);

    // Both boxes take any length: a radicand may be a whole sub-expression.
    m_edit1->setMaxLength(std::numeric_limits<int>::max());
    m_edit2->setMaxLength(std::numeric_limits<int>::max());

    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setGeometry(48, 100, 77, 29);
    m_button1->setDefault(true);

    m_button2->setObjectName(QStringLiteral("Button2"));
    m_button2->setGeometry(164, 100, 77, 29);

    setTabOrder(m_edit1, m_edit2);
    setTabOrder(m_edit2, m_button1);
    setTabOrder(m_button1, m_button2);

    setFixedSize(285, 145);

    connect(m_button1, &QPushButton::clicked, this, &TForm4::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &TForm4::Button2Click);
}

void TForm4::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show is the window system restoring the dialog, not a new opening.
    if (!event->spontaneous()) {
        FormShow();
    }
}

void TForm4::keyPressEvent(QKeyEvent* event) {
    // The dialog has no cancel button, so Esc leaves it open; QDialog would close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TForm4::FormShow() {
    // Every opening starts with empty boxes, whoever opens the dialog.
    m_edit1->clear();
    m_edit2->clear();
    if (QScreen* screen = this->screen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    m_edit1->setFocus(Qt::OtherFocusReason);
}

void TForm4::Button1Click() {
    if (m_edit1->text().isEmpty() || m_edit2->text().isEmpty()) {
        m_messages.show(this, kIncompleteText, kIncompleteCaption, ui::MessageIcon::Warning);
        return;
    }
    try {
        const std::u16string rootText =
            root::InsertRootText(m_edit1->text().toStdU16String(), m_edit2->text().toStdU16String());
        m_appendToExpression(QString::fromStdU16String(rootText));
    } catch (const std::exception& error) {
        // Reported as the program reports any failure no command expects: its text, with a "."
        // appended when the code of its last character is above that of ".".
        QString text = QString::fromUtf8(error.what());
        if (!text.isEmpty() && text.back().unicode() > u'.') {
            text += QLatin1Char('.');
        }
        m_messages.show(this, text, QStringLiteral("Velmora"), ui::MessageIcon::Error);
        return;
    }
    accept();
}

void TForm4::Button2Click() {
    reject();
}
