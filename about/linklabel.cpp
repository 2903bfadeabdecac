#include "about/linklabel.h"

#include <QMouseEvent>

namespace about {

LinkLabel::LinkLabel(const QString& text, QUrl url, ui::UrlOpener& urls, QWidget* parent)
    : QLabel(text, parent), m_url(std::move(url)), m_urls(urls) {
    setCursor(Qt::PointingHandCursor);
    setTextColour(Qt::blue);
}

void LinkLabel::setTextColour(const QColor& colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, colour);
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

} // namespace about
