#include "about/linklabel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

#include "ui/colours.h"

namespace about {

LinkLabel::LinkLabel(const QString& text, QUrl url, ui::UrlOpener& urls, QWidget* parent)
    : QLabel(text, parent), m_url(std::move(url)), m_urls(urls) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    setAccessibleDescription(QStringLiteral("链接：按回车键或空格键打开"));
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
        m_urls.open(m_url);
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && !event->isAutoRepeat()) {
        event->accept();
        m_urls.open(m_url);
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
    frame.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, frame);
}

} // namespace about
