#pragma once
// The main window's controls that behave differently from Qt's stock widgets.

#include <QAbstractSpinBox>
#include <QClipboard>
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QLineEdit>
#include <QListView>

#include <optional>

namespace app {

class HistoryModel;

// The line a paste puts into a one-line box: the text without the line breaks and tabs at its
// ends, and of several lines only the first. A copied line usually brings its line break along,
// and a line edit would keep it as a character the expression cannot read.
QString PastedLine(const QString& pasted);

// A line edit that keeps its caret and selection when reached by Tab, where QLineEdit would
// select its whole text. While it has the focus and a very long text its caret stands still
// instead of blinking: every blink lays the whole text out again. Every paste (the keyboard's,
// the context menu's, the middle button's selection) inserts PastedLine of the clipboard.
class PlainLineEdit : public QLineEdit {
    Q_OBJECT
public:
    // From this many characters on, the caret stands still.
    static constexpr int kSteadyCaretLength = 10'000;

    explicit PlainLineEdit(QWidget* parent = nullptr);
    ~PlainLineEdit() override;

    // Inserts the clipboard's (or the X selection's) text as a paste into this box.
    void pasteLine(QClipboard::Mode mode = QClipboard::Clipboard);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void updateCaretBlink();

    int m_blinkFlashTime = -1; // the flash time to give back, or -1 while the caret blinks
};

// The precision box. A typed value outside 0..10 must stand (and count) until the box loses
// the focus to another widget (a menu opened over it does not count), which QSpinBox does not
// allow, so the box keeps plain text: only "0"-"9", "+",
// "-" and "." can be typed, at most two of them, and whatever does not read as an integer
// counts as 0.
class PrecisionBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    static constexpr int kMinimum = 0;
    static constexpr int kMaximum = 10;

    explicit PrecisionBox(QWidget* parent = nullptr);

    void setText(const QString& text);
    void setValue(int value);
    // The precision in force: the integer the text reads as, 0 when it reads as none.
    int precision() const;

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;

signals:
    void textChanged(const QString& text);

protected:
    StepEnabled stepEnabled() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// A combo box that a screen reader announces by its label (its accessible name). Qt's own
// interface for a combo box reports the chosen item as the name on Linux, so the tree said
// "(请选择)" where the label beside the box says what it is for; the item stays its value.
class LabelledComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit LabelledComboBox(QWidget* parent = nullptr);
};

// The history list. Every row is as wide as the history's horizontal extent, or as the visible
// part of the list with a vertical bar showing when that is wider, so the list scrolls sideways
// exactly up to the extent. The width never depends on whether a scroll bar shows: a row width
// that followed the vertical bar would turn the sideways bar on, which would change the height,
// which would change the vertical bar, and the bars would flip for ever. A right click opens
// the context menu without moving the selection, and a double click anywhere is reported,
// for the commands act on the selected line, not on the one under the mouse.
class HistoryView : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 16;

    HistoryView(HistoryModel* history, QWidget* parent);

    int selectedRow() const;
    int rowWidth() const;
    // Lays out rows added since the last layout now rather than from the event loop.
    void layoutNow() { executeDelayedItemsLayout(); }
    // The width of `line` as the history's extent counts it: its advance in the application's
    // font on this list. Shaping a text cost more than calculating it when a file of millions
    // of lines ran, and such files repeat their lines, so the widths of the last distinct short
    // lines are kept for as long as the font and the list's resolution stay the same.
    int lineWidth(const QString& line);

signals:
    // A double click, or Enter from the keyboard: both put the selected line's result back.
    void listDoubleClicked();
    // The context menu is wanted at `place` (global): where the mouse was clicked, or below the
    // selected line when asked from the keyboard (the Menu key, Shift+F10).
    void menuRequested(const QPoint& place);
    // The Delete key: the selected line is to go.
    void deleteRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Where a menu asked for from the keyboard opens: below the selected line, or at the top of
    // the list when none is selected.
    QPoint keyboardMenuPlace();

    HistoryModel* m_history;
    QFont m_measuredFont;
    int m_measuredDpi = 0;
    std::optional<QFontMetrics> m_metrics;
    QHash<QString, int> m_knownWidths;
};

} // namespace app
