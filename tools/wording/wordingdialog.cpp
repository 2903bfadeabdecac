#include "tools/wording/wordingdialog.h"
#include "ui/colours.h"

#include "tools/wording/wording.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

#include <limits>

namespace {

// A read-only box that, reached from the keyboard or by the window opening, selects its whole text
// as QLineEdit does, but with the caret at the front, so a long text still shows its start.
class WordingBox final : public QLineEdit {
  public:
    using QLineEdit::QLineEdit;

  protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        const qsizetype length = text().size();
        if (length > 0 && selectedText().size() == length)
            setSelection(static_cast<int>(length), -static_cast<int>(length));
    }
};


const QColor kBoxTextColor(128, 0, 0);

QString ToUi(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

} // namespace

WordingDialog::WordingDialog(std::function<QString()> resultText, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_resultText(std::move(resultText)) {
    setObjectName(QStringLiteral("wordingDialog"));
    setWindowTitle(QStringLiteral("结果转换工具"));
    setFixedSize(441, 137);
    setModal(true);

    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    font.setPixelSize(16);
    font.setBold(true);
    setFont(font);

    const struct {
        const char* labelName;
        const char16_t* caption;
        int top;
        const char* editName;
        QLineEdit** edit;
    } rows[] = {
        {"chineseLabel", u"汉字转换：", 20, "chineseEdit", &m_chineseEdit},
        {"financialLabel", u"大写转换：", 60, "financialEdit", &m_financialEdit},
        {"groupedLabel", u"分隔转换：", 100, "groupedEdit", &m_groupedEdit},
    };
    for (const auto& row : rows) {
        auto* label = new QLabel(QString::fromUtf16(row.caption), this);
        label->setObjectName(QString::fromLatin1(row.labelName));
        label->setGeometry(16, row.top, 85, 16);

        auto* edit = new WordingBox(this);
        edit->setObjectName(QString::fromLatin1(row.editName));
        edit->setGeometry(104, row.top - 4, 321, 24);
        edit->setReadOnly(true);
        edit->setMaxLength(std::numeric_limits<int>::max());
        ui::SetTextColour(edit, QPalette::Text, kBoxTextColor);
        // The label names its box for a screen reader, as it does on screen.
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
        *row.edit = edit;
    }
}

void WordingDialog::showEvent(QShowEvent* event) {
    // Centred by the client area: Qt learns the frame's size only once the window manager has
    // framed the window, so centring the frame put the later openings lower than the first.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        setGeometry(QRect(screen->availableGeometry().center() - rect().center(), size()));
    }
    fillFromResult();
    QDialog::showEvent(event);
}

void WordingDialog::fillFromResult() {
    const QString text = m_resultText ? m_resultText() : QString();
    if (text.isEmpty()) {
        return;
    }
    const std::u16string source = text.toStdU16String();
    m_chineseEdit->setText(ToUi(wording::SpellChineseNumerals(source)));
    m_financialEdit->setText(ToUi(wording::SpellFinancialCapitals(source)));
    m_groupedEdit->setText(ToUi(wording::GroupDigits(source)));
    // setText leaves the caret at the end, which scrolls a long text to its tail; the reader
    // starts at the front.
    for (QLineEdit* edit : {m_chineseEdit, m_financialEdit, m_groupedEdit})
        edit->setCursorPosition(0);
}
