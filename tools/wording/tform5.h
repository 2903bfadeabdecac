#pragma once
// The result wording window: the calculator's result text in Chinese numerals, in financial
// capitals and with grouped digits. It computes nothing itself: each time it is shown it asks
// the main window for the result text and fills its three read-only boxes from the wording
// routines. An empty result leaves the boxes as they were.

#include <QDialog>

#include <functional>

class QLineEdit;

class TForm5 : public QDialog {
    Q_OBJECT

  public:
    TForm5(std::function<QString()> resultText, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void FormShow();

    std::function<QString()> m_resultText;
    QLineEdit* m_edit1 = nullptr;
    QLineEdit* m_edit2 = nullptr;
    QLineEdit* m_edit3 = nullptr;
};
