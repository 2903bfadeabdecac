/*
 * Builds a fixed-size modal dialog without layouts: the constructor creates the children, then
 * puts each at pixel coordinates. The dialog is the children's parent and deletes them, so the
 * class needs no destructor. A click on a link goes from its LinkLabel straight to the UrlOpener
 * passed in, without passing through the dialog. Showing the dialog positions it on its screen,
 * and the button hides it again.
 */
#include "about/tform2.h"

#include "about/linklabel.h"
#include "about/links.h"

#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace {

const QString kLinkHint = QStringLiteral("点此可以获得更多软件和技术支持");
const QString kBugHint = QStringLiteral("点此汇报软件中的BUG，或者意见和建议。");

const QString kUsageNotice = QStringLiteral(
    "使用提示：在主窗口的“要计算的算式”框中输入完整的算式，例如 {[(1+2)*3]^2}/4+sin30，"
    "按回车键即可得到结果。结果按所选的小数位数显示，同时复制到剪贴板，并记入“历次计算结果”。"
    "三角函数以弧度计算。更多说明请按 F1 打开软件帮助。\n"
    "本软件按“原样”提供，不附带任何明示或暗示的担保；因使用本软件造成的任何后果，作者概不负责。");

QFont SongFont(int pixelSize, bool bold) {
    // A Song-style face as the box was drawn for; fontconfig substitutes where none is installed.
    QFont font;
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                      QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC")});
    // Pixels rather than points, so the text keeps its proportion to the fixed pixel positions
    // whatever the screen's DPI.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Sizes the label to its text in the font it has now, so the font and text must be final before
// the call. Returning the label lets callers chain, as the tooltips do.
QLabel* PlaceLabel(QLabel* label, const char* name, int left, int top) {
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

} // namespace

// The link labels keep a reference to urls, so the opener must outlive the dialog. The order in
// which the children are created is also the Tab order: the three links from top to bottom, then
// the button.
TForm2::TForm2(ui::UrlOpener& urls, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_image1(new QLabel(this)),
      m_label1(new QLabel(QStringLiteral("Velmora V") + about::VersionText(), this)),
      m_label2(new QLabel(QStringLiteral("编译时间：") + about::BuildDate(), this)),
      m_label3(new QLabel(QStringLiteral("软件作者：") + about::AuthorName(), this)),
      m_label4(new QLabel(QStringLiteral("官方主页："), this)),
      m_label6(new about::LinkLabel(about::HomePageUrl().toString(), about::HomePageUrl(), urls, this)),
      m_label8(new QLabel(QStringLiteral("官方论坛："), this)),
      m_label9(new about::LinkLabel(about::ForumUrl().toString(), about::ForumUrl(), urls, this)),
      m_label5(new QLabel(QStringLiteral("BUG反馈："), this)),
      m_label7(new about::LinkLabel(about::BugReportAddress(), about::BugReportMailUrl(), urls, this)),
      m_memo1(new QPlainTextEdit(this)), m_button1(new QPushButton(QStringLiteral("关闭(&C)"), this)) {
    // Must come before the pixmap below is loaded, as the path ":/velmora/velmora.png" resolves
    // only once its resource is registered.
    Q_INIT_RESOURCE(about);

    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("关于 Velmora"));
    setModal(true);
    // The children inherit this font, so it has to be set before PlaceLabel() measures any of
    // them.
    setFont(SongFont(12, false));

    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setGeometry(16, 12, 32, 32);
    m_image1->setScaledContents(true);
    m_image1->setPixmap(QPixmap(QStringLiteral(":/velmora/velmora.png")));

    m_label1->setFont(SongFont(14, true));
    QPalette maroon = m_label1->palette();
    maroon.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    m_label1->setPalette(maroon);
    PlaceLabel(m_label1, "Label1", 64, 12);
    PlaceLabel(m_label2, "Label2", 64, 32);
    PlaceLabel(m_label3, "Label3", 16, 60);

    // Each link sits right after the label that names it; the stand-in font draws Latin letters
    // wider than the Song face the places were chosen for, so never let the two overlap.
    const auto placeLink = [](QLabel* link, const char* name, const QLabel* caption, int left, int top) {
        // right() is left + width - 1, so adding 2 leaves one pixel free. A caption at 16 that is
        // 70 wide ends at 85, and its link moves from 76 to 87; one 50 wide ends at 65 and the
        // link stays at 76. The caption must be placed first, since its geometry is read here.
        return PlaceLabel(link, name, std::max(left, caption->geometry().right() + 2), top);
    };
    PlaceLabel(m_label4, "Label4", 16, 84);
    placeLink(m_label6, "Label6", m_label4, 76, 84)->setToolTip(kLinkHint);
    PlaceLabel(m_label8, "Label8", 16, 108);
    placeLink(m_label9, "Label9", m_label8, 76, 108)->setToolTip(kLinkHint);
    PlaceLabel(m_label5, "Label5", 16, 132);
    placeLink(m_label7, "Label7", m_label5, 70, 132)->setToolTip(kBugHint);

    m_memo1->setObjectName(QStringLiteral("Memo1"));
    m_memo1->setGeometry(16, 156, 265, 81);
    m_memo1->setReadOnly(true);
    m_memo1->setPlainText(kUsageNotice);
    m_memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Skipped by Tab, but a click may still focus it to select and copy.
    m_memo1->setFocusPolicy(Qt::ClickFocus);

    m_button1->setObjectName(QStringLiteral("Button1"));
    m_button1->setGeometry(200, 248, 81, 29);
    // Enter presses this button, except on a focused link, which accepts the key and opens its
    // address.
    m_button1->setDefault(true);
    connect(m_button1, &QPushButton::clicked, this, &TForm2::Button1Click);

    setFixedSize(297, 285);
}

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; skipping them leaves the box where the user put it.
    if (!event->spontaneous()) {
        if (QScreen* screen = this->screen()) {
            move(screen->availableGeometry().center() - rect().center());
        }
    }
}

// accept() hides the dialog without destroying it, so the same object can be shown again.
void TForm2::Button1Click() {
    accept();
}
