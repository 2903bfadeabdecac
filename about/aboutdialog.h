#pragma once
// The about box: the program's name, version, build date and author, links to the home page,
// the forum and the bug-report mail address (handed to the desktop through ui::UrlOpener), and
// a usage notice. Created once, shown modally, hidden on close.

#include "ui/platform.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace about {
class LinkLabel;
}

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    AboutDialog(ui::UrlOpener& urls, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void closeBox();

    QLabel* m_icon;
    QLabel* m_titleLabel;
    QLabel* m_buildDateLabel;
    QLabel* m_authorLabel;
    QLabel* m_homePageCaption;
    about::LinkLabel* m_homePageLink;
    QLabel* m_forumCaption;
    about::LinkLabel* m_forumLink;
    QLabel* m_bugMailCaption;
    about::LinkLabel* m_bugMailLink;
    QPlainTextEdit* m_notice;
    QPushButton* m_closeButton;
};
