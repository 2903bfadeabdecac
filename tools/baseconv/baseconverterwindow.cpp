/*
 * Builds the conversion window and carries text between its boxes and baseconv. Box, radio button
 * and base belong together by index: kRows, m_radioButtons, m_edits and baseconv::kBases share one
 * order, so a change to one must be made in all. A click on convert reads the box of the checked
 * row and either reports a refused text or overwrites the other four boxes. Between clicks the
 * boxes and the checked radio button hold the state.
 */
#include "tools/baseconv/baseconverterwindow.h"
#include "ui/colours.h"

#include "tools/baseconv/baseconversion.h"
#include "ui/platform.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <algorithm>
#include <limits>

namespace {

// Where one row sits and what it reads. In kRows, x plus width of radioPlace is 129 in every row,
// three pixels short of the boxes at 132, so longer captions start further left. Rows lie 40
// pixels apart.
struct RowLayout {
    const char* name; // the row's object names are name + "Radio" and name + "Edit"
    const char16_t* caption;
    QRect radioPlace;
    QRect editPlace;
};

// One row per entry of baseconv::kBases, in the same order.
const std::array<RowLayout, 5> kRows = {{
    {"binary", u"二进制：", {44, 16, 85, 17}, {132, 12, 193, 24}},
    {"octal", u"八进制：", {44, 56, 85, 17}, {132, 52, 193, 24}},
    {"decimal", u"十进制：", {44, 96, 85, 17}, {132, 92, 193, 24}},
    {"hex", u"十六进制：", {28, 136, 101, 17}, {132, 132, 193, 24}},
    {"base32", u"三十二进制：", {12, 176, 117, 17}, {132, 172, 193, 24}},
}};

const QColor kBoxTextColor(0, 128, 128);

// The index of the row for a base, the reverse of kBases[row]: 16 gives 3. An unknown base would
// give 5, one past the last row, so pass only bases taken from kBases.
std::size_t RowOfBase(int base) {
    const auto it = std::find(baseconv::kBases.begin(), baseconv::kBases.end(), base);
    return static_cast<std::size_t>(it - baseconv::kBases.begin());
}

} // namespace

BaseConverterWindow::BaseConverterWindow(ui::MessageBoxes& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      m_messages(messages) {
    setObjectName(QStringLiteral("baseConverterWindow"));
    setWindowTitle(QStringLiteral("进制转换工具"));
    setFixedSize(345, 269);
    setModal(false);

    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC")});
    font.setPixelSize(16);
    font.setBold(true);
    setFont(font);

    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Button));
    setPalette(windowPalette);
    setAutoFillBackground(true);

    auto* group = new QButtonGroup(this);
    for (std::size_t row = 0; row < kRows.size(); ++row) {
        auto* radio = new QRadioButton(QString::fromUtf16(kRows[row].caption), this);
        radio->setObjectName(QString::fromLatin1(kRows[row].name) + QStringLiteral("Radio"));
        radio->setGeometry(kRows[row].radioPlace);
        group->addButton(radio);
        m_radioButtons[row] = radio;

        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(kRows[row].name) + QStringLiteral("Edit"));
        // Named as the row's radio button reads, which is what a sighted user sees beside it.
        edit->setAccessibleName(radio->text());
        edit->setGeometry(kRows[row].editPlace);
        // The boxes have no length limit; QLineEdit cuts at 32,767 characters by default.
        edit->setMaxLength(std::numeric_limits<int>::max());
        ui::SetTextColour(edit, QPalette::Text, kBoxTextColor);
        m_edits[row] = edit;
    }
    m_radioButtons[0]->setChecked(true);

    m_convertButton = new QPushButton(QStringLiteral("转换"), this);
    m_convertButton->setObjectName(QStringLiteral("convertButton"));
    m_convertButton->setGeometry(40, 216, 117, 33);
    m_clearButton = new QPushButton(QStringLiteral("清空"), this);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));
    m_clearButton->setGeometry(188, 216, 117, 33);
    // A dialog makes its first push button answer Enter; here Enter in a box must not convert.
    for (QPushButton* button : {m_convertButton, m_clearButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    // setTabOrder links one pair at a time, so previous moves on with each call: the five boxes
    // first, then the two push buttons, then the radio buttons.
    QWidget* previous = m_edits[0];
    const auto chain = [&previous](QWidget* next) {
        setTabOrder(previous, next);
        previous = next;
    };
    for (std::size_t row = 1; row < m_edits.size(); ++row) {
        chain(m_edits[row]);
    }
    chain(m_convertButton);
    chain(m_clearButton);
    for (QRadioButton* radio : m_radioButtons) {
        chain(radio);
    }

    connect(m_convertButton, &QPushButton::clicked, this, &BaseConverterWindow::convert);
    connect(m_clearButton, &QPushButton::clicked, this, &BaseConverterWindow::clear);
}

void BaseConverterWindow::convert() {
    const bool allEmpty = std::all_of(m_edits.begin(), m_edits.end(),
                                      [](const QLineEdit* edit) { return edit->text().isEmpty(); });
    if (allEmpty) {
        return;
    }
    const auto checked = std::find_if(m_radioButtons.begin(), m_radioButtons.end(),
                                      [](const QRadioButton* radio) { return radio->isChecked(); });
    // Guards the index below: the end iterator would give row 5, outside kBases and m_edits.
    if (checked == m_radioButtons.end()) {
        return;
    }
    const auto row = static_cast<std::size_t>(checked - m_radioButtons.begin());
    const int base = baseconv::kBases[row];
    const QString source = m_edits[row]->text();
    // Other boxes may hold text while the chosen one is empty; they are then left as they are,
    // without a message.
    if (source.isEmpty()) {
        return;
    }
    const auto result = baseconv::ConvertBaseText(base, source.toStdU16String());
    if (!result) {
        const std::u16string_view message = baseconv::InvalidInputMessage(base);
        m_messages.show(this, QString::fromUtf16(message.data(), static_cast<qsizetype>(message.size())),
                        QStringLiteral("错误"), ui::MessageIcon::Warning);
        return;
    }
    // Only a text with a point can differ from its normalised form: "1.50" is shown as "1.5", and
    // "1.0" as "1.".
    if (source.contains(u'.')) {
        m_edits[row]->setText(QString::fromStdU16String(result->normalisedSource));
    }
    // Each result carries its base, so it finds its box without relying on its position in
    // targets: decimal 10 puts "1010" in row 0 and "A" in row 3.
    for (const baseconv::BaseText& target : result->targets) {
        m_edits[RowOfBase(target.base)]->setText(QString::fromStdU16String(target.text));
    }
}

void BaseConverterWindow::clear() {
    // The checked radio button stays as it is, so the next conversion starts from the same base.
    for (QLineEdit* edit : m_edits) {
        edit->clear();
    }
}

void BaseConverterWindow::showEvent(QShowEvent* event) {
    // Centred on the screen at each opening, not over the main window, by the client area: Qt
    // learns the frame's size only once the window manager has framed the window, so centring
    // the frame put the later openings lower than the first.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // Subtracting the window's own centre turns the screen's centre into a top-left corner. On
        // an available area of 1920 by 1040 at the origin the centres are (959, 519) and (172,
        // 134), so the corner goes to (787, 385).
        setGeometry(QRect(screen->availableGeometry().center() - rect().center(), size()));
    }
    QDialog::showEvent(event);
}
