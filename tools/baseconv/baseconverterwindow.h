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

class BaseConverterWindow : public QDialog {
    Q_OBJECT

  public:
    explicit BaseConverterWindow(ui::MessageBoxes& messages, QWidget* parent = nullptr);

    void convert();
    void clear();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    ui::MessageBoxes& m_messages;
    std::array<QRadioButton*, 5> m_radioButtons{};
    std::array<QLineEdit*, 5> m_edits{};
    QPushButton* m_convertButton = nullptr;
    QPushButton* m_clearButton = nullptr;
};
