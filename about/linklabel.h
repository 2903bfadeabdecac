#pragma once
// A label that acts as a web link: blue at rest, red while the pointer is over it, a hand
// cursor, and the address handed to the URL opener when clicked. From the keyboard it takes the
// focus with Tab (drawing a focus frame) and opens with Enter or Space. Assistive technology
// meets it as a link named by its text, with its tooltip as the description and a press
// action that opens it.

#include "ui/platform.h"

#include <QLabel>
#include <QUrl>

namespace about {

class LinkLabel : public QLabel {
    Q_OBJECT
  public:
    LinkLabel(const QString& text, QUrl url, ui::UrlOpener& urls, QWidget* parent = nullptr);

    const QUrl& url() const { return m_url; }
    // Hands the address to the URL opener, as a click does.
    void activate();

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void setTextColour(const QColor& colour);

    QUrl m_url;
    ui::UrlOpener& m_urls;
    bool m_pressed = false;
};

} // namespace about
