#include "about/aboutdialog.h"
#include "ui/colours.h"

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
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QLabel* PlaceLabel(QLabel* label, const char* name, int left, int top) {
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

} // namespace

AboutDialog::AboutDialog(ui::UrlOpener& urls, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_icon(new QLabel(this)),
      m_titleLabel(new QLabel(QStringLiteral("Velmora V") + about::VersionText(), this)),
      m_buildDateLabel(new QLabel(QStringLiteral("编译时间：") + about::BuildDate(), this)),
      m_authorLabel(new QLabel(QStringLiteral("软件作者：") + about::AuthorName(), this)),
      m_homePageCaption(new QLabel(QStringLiteral("官方主页："), this)),
      m_homePageLink(new about::LinkLabel(about::HomePageUrl().toString(), about::HomePageUrl(), urls, this)),
      m_forumCaption(new QLabel(QStringLiteral("官方论坛："), this)),
      m_forumLink(new about::LinkLabel(about::ForumUrl().toString(), about::ForumUrl(), urls, this)),
      m_bugMailCaption(new QLabel(QStringLiteral("BUG反馈："), this)),
      m_bugMailLink(new about::LinkLabel(about::BugReportAddress(), about::BugReportMailUrl(), urls, this)),
      m_notice(new QPlainTextEdit(this)), m_closeButton(new QPushButton(QStringLiteral("关闭(&C)"), this)) {
    Q_INIT_RESOURCE(about);

    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("关于 Velmora"));
    setModal(true);
    setFont(SongFont(12, false));

    m_icon->setObjectName(QStringLiteral("icon"));
    m_icon->setGeometry(16, 12, 32, 32);
    m_icon->setScaledContents(true);
    m_icon->setPixmap(QPixmap(QStringLiteral(":/velmora/velmora.png")));

    m_titleLabel->setFont(SongFont(14, true));
    ui::SetTextColour(m_titleLabel, QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    PlaceLabel(m_titleLabel, "titleLabel", 64, 12);
    PlaceLabel(m_buildDateLabel, "buildDateLabel", 64, 32);
    PlaceLabel(m_authorLabel, "authorLabel", 16, 60);

    // Each link sits right after the label that names it; the stand-in font draws Latin letters
    // wider than the Song face the places were chosen for, so never let the two overlap.
    const auto placeLink = [](QLabel* link, const char* name, const QLabel* caption, int left, int top) {
        return PlaceLabel(link, name, std::max(left, caption->geometry().right() + 2), top);
    };
    PlaceLabel(m_homePageCaption, "homePageCaption", 16, 84);
    placeLink(m_homePageLink, "homePageLink", m_homePageCaption, 76, 84)->setToolTip(kLinkHint);
    PlaceLabel(m_forumCaption, "forumCaption", 16, 108);
    placeLink(m_forumLink, "forumLink", m_forumCaption, 76, 108)->setToolTip(kLinkHint);
    PlaceLabel(m_bugMailCaption, "bugMailCaption", 16, 132);
    placeLink(m_bugMailLink, "bugMailLink", m_bugMailCaption, 70, 132)->setToolTip(kBugHint);

    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setGeometry(16, 156, 265, 81);
    m_notice->setAccessibleName(QStringLiteral("使用提示和免责声明"));
    m_notice->setReadOnly(true);
    m_notice->setPlainText(kUsageNotice);
    m_notice->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Skipped by Tab, but a click may still focus it to select and copy.
    m_notice->setFocusPolicy(Qt::ClickFocus);

    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    m_closeButton->setGeometry(200, 248, 81, 29);
    m_closeButton->setDefault(true);
    connect(m_closeButton, &QPushButton::clicked, this, &AboutDialog::closeBox);
    // Tab goes down the links as they stand, then to the close button. The box opens on the
    // close button (see showEvent), so Enter closes it rather than following the first link.
    setTabOrder(m_homePageLink, m_forumLink);
    setTabOrder(m_forumLink, m_bugMailLink);
    setTabOrder(m_bugMailLink, m_closeButton);

    setFixedSize(297, 285);
}

void AboutDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        if (QScreen* screen = this->screen()) {
            // By the client area, not move()'s frame: Qt learns the frame's size only once the
            // window manager has framed the box, so move() put the later openings lower.
            setGeometry(QRect(screen->availableGeometry().center() - rect().center(), size()));
        }
        m_closeButton->setFocus(Qt::OtherFocusReason);
    }
}

void AboutDialog::closeBox() {
    accept();
}
