#pragma once
// The root quick-entry dialog: the user types the index and the radicand around a drawn root
// sign, and "确定" appends the equivalent power (root::InsertRootText) to the main window's
// expression through the callback it was given. Created once, shown modally, hidden on close.

#include "ui/platform.h"

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm4 : public QDialog {
    Q_OBJECT
  public:
    TForm4(ui::MessageBoxes& messages, std::function<void(const QString&)> appendToExpression,
           QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void Button1Click();
    void Button2Click();
    void FormShow();

    ui::MessageBoxes& m_messages;
    std::function<void(const QString&)> m_appendToExpression;
    QLabel* m_label1;
    QLineEdit* m_edit1;
    QLineEdit* m_edit2;
    QPushButton* m_button1;
    QPushButton* m_button2;
};
