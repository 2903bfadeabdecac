#pragma once
// The base conversion window: five rows of radio button and box, one per base. The checked
// radio button names the box that "转换" converts; the conversion itself is ConvertBaseText.
// Created once, modeless and always on top; closing only hides it, so its boxes keep their
// texts until the next opening.

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {
struct MessageBoxes;
}

class TForm3 : public QDialog {
    Q_OBJECT

  public:
    explicit TForm3(ui::MessageBoxes& messages, QWidget* parent = nullptr);

    void Button1Click();
    void Button2Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    ui::MessageBoxes& m_messages;
    std::array<QRadioButton*, 5> m_radioButtons{};
    std::array<QLineEdit*, 5> m_edits{};
    QPushButton* m_button1 = nullptr;
    QPushButton* m_button2 = nullptr;
};
