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

class TForm2 : public QDialog {
    Q_OBJECT
  public:
    TForm2(ui::UrlOpener& urls, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void Button1Click();

    QLabel* m_image1;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QLabel* m_label4;
    about::LinkLabel* m_label6;
    QLabel* m_label8;
    about::LinkLabel* m_label9;
    QLabel* m_label5;
    about::LinkLabel* m_label7;
    QPlainTextEdit* m_memo1;
    QPushButton* m_button1;
};
