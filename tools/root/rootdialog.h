#pragma once
// The root quick-entry dialog: the user types the index and the radicand around a drawn root
// sign, and "确定" appends the equivalent power (root::InsertRootText) to the main window's
// expression through the callback it was given. Created once, shown modally, hidden on close.

#include "ui/platform.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;

class RootDialog : public QDialog {
    Q_OBJECT
  public:
    RootDialog(ui::MessageBoxes& messages, std::function<void(const QString&)> appendToExpression,
               QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void insertRoot();
    void goBack();
    void prepareForShow();

    ui::MessageBoxes& m_messages;
    std::function<void(const QString&)> m_appendToExpression;
    QWidget* m_rootSign;
    QLineEdit* m_indexEdit;
    QLineEdit* m_radicandEdit;
    QPushButton* m_okButton;
    QPushButton* m_backButton;
};
