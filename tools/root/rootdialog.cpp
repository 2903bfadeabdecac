#include "tools/root/rootdialog.h"
#include "ui/colours.h"

#include "tools/root/roottext.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <exception>
#include <iterator>
#include <limits>
#include <utility>

namespace {

const QString kCaption = QStringLiteral("开方快捷输入");
const QString kIncompleteText = QStringLiteral("您没有完整填写所需内容！");
const QString kIncompleteCaption = QStringLiteral("注意！");

// The root sign around the radicand box, drawn as one stroke: a short rising tick, down to the
// foot beside the box's lower edge, up to the top-left corner and along a bar over the whole
// box. Set as text ("√" then macrons) it fell apart into a small root below a separate bar in
// the CJK faces, whose "√" stands lower and narrower than the macron line.
class RootSign final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(palette().color(QPalette::WindowText), 2);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        const qreal bar = 4;
        const qreal foot = height() - 3;
        const QPointF stroke[] = {{1, foot - 12}, {5, foot - 15}, {10, foot}, {17, bar}, {width() - 1.0, bar}};
        painter.drawPolyline(stroke, std::size(stroke));
    }
};


} // namespace

RootDialog::RootDialog(ui::MessageBoxes& messages, std::function<void(const QString&)> appendToExpression,
                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_messages(messages), m_appendToExpression(std::move(appendToExpression)),
      m_rootSign(new RootSign(this)), m_indexEdit(new QLineEdit(this)),
      m_radicandEdit(new QLineEdit(this)), m_okButton(new QPushButton(QStringLiteral("确定"), this)),
      m_backButton(new QPushButton(QStringLiteral("返回"), this)) {
    setObjectName(QStringLiteral("rootDialog"));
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

    // From the index box's right edge to the radicand box's, the bar just above the radicand box.
    m_rootSign->setObjectName(QStringLiteral("rootSign"));
    m_rootSign->setAccessibleName(QStringLiteral("√"));
    m_rootSign->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rootSign->setGeometry(51, 44, 220, 36);

    // No label stands beside the boxes, the drawn sign says what they are; a screen reader
    // says it in words.
    m_indexEdit->setObjectName(QStringLiteral("indexEdit"));
    m_indexEdit->setAccessibleName(QStringLiteral("根指数"));
    m_indexEdit->setGeometry(16, 24, 41, 24);
    ui::SetTextColour(m_indexEdit, QPalette::Text, Qt::red);

    m_radicandEdit->setObjectName(QStringLiteral("radicandEdit"));
    m_radicandEdit->setAccessibleName(QStringLiteral("被开方数"));
    m_radicandEdit->setGeometry(68, 52, 201, 24);
    ui::SetTextColour(m_radicandEdit, QPalette::Text, Qt::blue);

    // Both boxes take any length: a radicand may be a whole sub-expression.
    m_indexEdit->setMaxLength(std::numeric_limits<int>::max());
    m_radicandEdit->setMaxLength(std::numeric_limits<int>::max());

    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setGeometry(48, 100, 77, 29);
    m_okButton->setDefault(true);

    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setGeometry(164, 100, 77, 29);

    setTabOrder(m_indexEdit, m_radicandEdit);
    setTabOrder(m_radicandEdit, m_okButton);
    setTabOrder(m_okButton, m_backButton);

    setFixedSize(285, 145);

    connect(m_okButton, &QPushButton::clicked, this, &RootDialog::insertRoot);
    connect(m_backButton, &QPushButton::clicked, this, &RootDialog::goBack);
}

void RootDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show is the window system restoring the dialog, not a new opening.
    if (!event->spontaneous()) {
        prepareForShow();
    }
}

void RootDialog::keyPressEvent(QKeyEvent* event) {
    // The dialog has no cancel button, so Esc leaves it open; QDialog would close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RootDialog::prepareForShow() {
    // Every opening starts with empty boxes, whoever opens the dialog.
    m_indexEdit->clear();
    m_radicandEdit->clear();
    if (QScreen* screen = this->screen()) {
        // Placed by its client area. move() places the frame, computed from the frame size Qt
        // last knew: none until it has seen the window framed (the window manager adds the
        // title bar only to a mapped window), the title bar's from then on, so the later
        // openings came out one title bar lower than the first.
        setGeometry(QRect(screen->availableGeometry().center() - rect().center(), size()));
    }
    m_indexEdit->setFocus(Qt::OtherFocusReason);
}

void RootDialog::insertRoot() {
    if (m_indexEdit->text().isEmpty() || m_radicandEdit->text().isEmpty()) {
        m_messages.show(this, kIncompleteText, kIncompleteCaption, ui::MessageIcon::Warning);
        return;
    }
    try {
        const std::u16string rootText = root::InsertRootText(m_indexEdit->text().toStdU16String(),
                                                             m_radicandEdit->text().toStdU16String());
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

void RootDialog::goBack() {
    reject();
}
