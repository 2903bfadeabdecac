#pragma once
// The result wording window: the calculator's result text in Chinese numerals, in financial
// capitals and with grouped digits. It computes nothing itself: each time it is shown it asks
// the main window for the result text and fills its three read-only boxes from the wording
// routines. An empty result leaves the boxes as they were.

#include <QDialog>

#include <functional>

class QLineEdit;

class WordingDialog : public QDialog {
    Q_OBJECT

  public:
    WordingDialog(std::function<QString()> resultText, QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fillFromResult();

    std::function<QString()> m_resultText;
    QLineEdit* m_chineseEdit = nullptr;
    QLineEdit* m_financialEdit = nullptr;
    QLineEdit* m_groupedEdit = nullptr;
};
