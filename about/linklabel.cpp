#include "about/linklabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "ui/colours.h"

namespace about {

namespace {

// Qt presents every QLabel as static text, so a screen reader would never say "link" nor offer
// to follow it; this interface gives the link its role and a press action.
class LinkAccessible final : public QAccessibleWidget {
  public:
    explicit LinkAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

    QString text(QAccessible::Text type) const override {
        if (type == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const LinkLabel*>(widget())->text();
        return QAccessibleWidget::text(type);
    }
    QStringList actionNames() const override {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction())
            static_cast<LinkLabel*>(widget())->activate();
        else
            QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* CreateLinkAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String(LinkLabel::staticMetaObject.className()))
        return nullptr;
    auto* link = qobject_cast<LinkLabel*>(object);
    return link ? new LinkAccessible(link) : nullptr;
}

} // namespace

LinkLabel::LinkLabel(const QString& text, QUrl url, ui::UrlOpener& urls, QWidget* parent)
    : QLabel(text, parent), m_url(std::move(url)), m_urls(urls) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Once for the program; the factory answers for link labels only.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&CreateLinkAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setTextColour(Qt::blue);
}

void LinkLabel::setTextColour(const QColor& colour) {
    // Against the dialog's palette, not the label's own, which holds the previous link colour.
    QPalette colours = palette();
    const QPalette& around = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    colours.setColor(QPalette::WindowText, ui::ReadableTextColour(colour, around.color(QPalette::Window),
                                                                   around.color(QPalette::WindowText)));
    setPalette(colours);
}

void LinkLabel::activate() {
    m_urls.open(m_url);
}

void LinkLabel::enterEvent(QEnterEvent* event) {
    setTextColour(Qt::red);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event) {
    setTextColour(Qt::blue);
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click is a press and a release on the label, as for a button: releasing elsewhere
    // lets the user change their mind.
    const bool clicked =
        m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton) {
        m_pressed = false;
    }
    if (clicked) {
        event->accept();
        activate();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        event->accept();
        activate();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect frame;
    frame.initFrom(this);
    // Some styles (Fusion among them) draw the frame only right after a Tab; a link that has
    // the focus shows it however the focus came.
    frame.state |= QStyle::State_KeyboardFocusChange;
    frame.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

} // namespace about
