#include "app/widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdint>

#include "app/history.h"
#include "app/textconv.h"
#include "eval/numbertext.h"

namespace app {

QString PastedLine(const QString& pasted) {
    auto isEnd = [](QChar c) { return c == u'\n' || c == u'\r' || c == u'\t'; };
    qsizetype first = 0;
    qsizetype last = pasted.size();
    while (first < last && isEnd(pasted[first]))
        ++first;
    for (qsizetype at = first; at < last; ++at) {
        if (pasted[at] == u'\n' || pasted[at] == u'\r') {
            last = at;
            break;
        }
    }
    while (last > first && isEnd(pasted[last - 1]))
        --last;
    return pasted.mid(first, last - first);
}

PlainLineEdit::PlainLineEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, &PlainLineEdit::updateCaretBlink);
}

PlainLineEdit::~PlainLineEdit() {
    if (m_blinkFlashTime >= 0)
        QGuiApplication::styleHints()->setCursorFlashTime(m_blinkFlashTime);
}

void PlainLineEdit::focusInEvent(QFocusEvent* event) {
    const int caret = cursorPosition();
    const bool hadSelection = hasSelectedText();
    QLineEdit::focusInEvent(event);
    if (!hadSelection && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason))
        setCursorPosition(caret);
    updateCaretBlink();
}

void PlainLineEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    updateCaretBlink();
}

// QLineEdit::paste is no virtual function: each way in to it is taken over here instead.
void PlainLineEdit::pasteLine(QClipboard::Mode mode) {
    if (isReadOnly())
        return;
    const QString line = PastedLine(QGuiApplication::clipboard()->text(mode));
    // As QLineEdit pastes: an empty clipboard still replaces a selection.
    if (!line.isEmpty() || hasSelectedText())
        insert(line);
}

void PlainLineEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        pasteLine();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void PlainLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (menu == nullptr)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The menu's paste action is the one wired to QLineEdit::paste; it goes through pasteLine.
    for (QAction* action : menu->actions()) {
        // Qt 6.4 wires it by the slot's name; a later Qt may wire it by the function.
        if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) ||
            disconnect(action, &QAction::triggered, this, &QLineEdit::paste))
            connect(action, &QAction::triggered, this, [this] { pasteLine(); });
    }
    menu->popup(event->globalPos());
}

void PlainLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    // What QLineEdit does for the middle button, with the X selection cleaned like any paste.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection() &&
        rect().contains(event->position().toPoint())) {
        event->accept();
        pasteLine(QClipboard::Selection);
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

// A line edit lays its text out afresh for every paint, and a blinking caret repaints it twice a
// second: with a pasted sum of 100,000 terms (450,000 characters) that kept a tenth of a core
// busy while the window sat idle. The flash time is the application's, but only the widget with
// the focus blinks, so it is set to 0 (a caret that stands still) only while this box has both
// the focus and a long text, and given back as soon as either goes.
void PlainLineEdit::updateCaretBlink() {
    QStyleHints* hints = QGuiApplication::styleHints();
    const bool steady = hasFocus() && text().size() >= kSteadyCaretLength;
    if (steady && m_blinkFlashTime < 0) {
        m_blinkFlashTime = hints->cursorFlashTime();
        hints->setCursorFlashTime(0);
    } else if (!steady && m_blinkFlashTime >= 0) {
        hints->setCursorFlashTime(m_blinkFlashTime);
        m_blinkFlashTime = -1;
    }
}

namespace {

bool IsPrecisionCharacter(QChar c) {
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

constexpr int kPrecisionLength = 2;

} // namespace

PrecisionBox::PrecisionBox(QWidget* parent) : QAbstractSpinBox(parent) {
    lineEdit()->setMaxLength(kPrecisionLength);
    connect(lineEdit(), &QLineEdit::textChanged, this, &PrecisionBox::textChanged);
}

void PrecisionBox::setText(const QString& text) {
    lineEdit()->setText(text);
}

void PrecisionBox::setValue(int value) {
    setText(QString::number(value));
}

int PrecisionBox::precision() const {
    std::int32_t value = 0;
    return eval::TryReadInteger(toCore(lineEdit()->text()), value) ? value : 0;
}

void PrecisionBox::stepBy(int steps) {
    setValue(std::clamp(precision() + steps, kMinimum, kMaximum));
    selectAll();
}

QValidator::State PrecisionBox::validate(QString& input, int&) const {
    if (input.size() > kPrecisionLength)
        return QValidator::Invalid;
    return std::all_of(input.cbegin(), input.cend(), IsPrecisionCharacter) ? QValidator::Acceptable
                                                                           : QValidator::Invalid;
}

QAbstractSpinBox::StepEnabled PrecisionBox::stepEnabled() const {
    return StepUpEnabled | StepDownEnabled;
}

void PrecisionBox::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool printable = !text.isEmpty() && text.front().isPrint();
    if (enter || (printable && !std::all_of(text.cbegin(), text.cend(), IsPrecisionCharacter))) {
        QApplication::beep();
        event->accept();
        return;
    }
    QAbstractSpinBox::keyPressEvent(event);
}

void PrecisionBox::focusOutEvent(QFocusEvent* event) {
    QAbstractSpinBox::focusOutEvent(event);
    // A menu opened (its command may calculate with the typed value) or another program
    // activated leaves the focus where it was: the value stands until the focus really moves.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    const int value = precision();
    if (value < kMinimum || value > kMaximum)
        setValue(std::clamp(value, kMinimum, kMaximum));
}

namespace {

class LabelledComboBoxAccessible final : public QAccessibleWidget {
public:
    explicit LabelledComboBoxAccessible(QWidget* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Name && !box()->accessibleName().isEmpty())
            return box()->accessibleName();
        if (kind == QAccessible::Name || kind == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(kind);
    }
    // The popup's list is the one child, as for Qt's own combo box; the box is not editable.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child != nullptr && child->object() == box()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (box()->view()->isVisible())
            box()->hidePopup();
        else
            box()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* LabelledComboBoxFactory(const QString& className, QObject* object) {
    if (object != nullptr && object->isWidgetType() &&
        className == QLatin1String(LabelledComboBox::staticMetaObject.className()))
        return new LabelledComboBoxAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

LabelledComboBox::LabelledComboBox(QWidget* parent) : QComboBox(parent) {
    static const bool installed = (QAccessible::installFactory(&LabelledComboBoxFactory), true);
    Q_UNUSED(installed);
}

namespace {

class RowDelegate final : public QStyledItemDelegate {
public:
    RowDelegate(HistoryView* view, const HistoryModel* history)
        : QStyledItemDelegate(view), m_view(view), m_history(history) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(m_view->rowWidth(), HistoryView::kRowHeight);
    }

    // A row is drawn to the right edge of the visible part even where it is narrower (while
    // no vertical bar shows), so a selected line looks selected across the whole list.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem wide = option;
        const int right = m_view->viewport()->width() - 1;
        if (wide.rect.right() < right)
            wide.rect.setRight(right);
        initStyleOption(&wide, index);
        if (const std::vector<float>& stops = m_history->stops(index.row()); !stops.empty())
            keepPartInView(wide, stops);
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &wide, painter, option.widget);
    }

private:
    // A long line is cut down to the stretches between its stops that reach into the view, with
    // two of the font's widest characters to spare on each side for glyphs that overhang, and the
    // row starts as far right as the stretches cut away were wide.
    void keepPartInView(QStyleOptionViewItem& item, const std::vector<float>& stops) const {
        const float margin = 2 * static_cast<float>(QFontMetricsF(item.font).maxWidth());
        const float hidden = static_cast<float>(-item.rect.left()) - margin; // left of the view
        const float shown = static_cast<float>(m_view->viewport()->width()) + hidden + 2 * margin;
        // The last stop at or before `hidden`, and the first at or after `shown`.
        const auto first = std::upper_bound(stops.begin(), stops.end(), hidden);
        const auto from = static_cast<qsizetype>(first == stops.begin() ? 0 : first - stops.begin() - 1);
        const auto to = static_cast<qsizetype>(std::lower_bound(first, stops.end(), shown) - stops.begin());
        const qsizetype start = from * kStopSpacing;
        item.text = item.text.mid(start, std::min(item.text.size(), to * kStopSpacing) - start);
        item.rect.setLeft(item.rect.left() + qRound(stops[static_cast<std::size_t>(from)]));
    }

    HistoryView* m_view;
    const HistoryModel* m_history;
};

} // namespace

HistoryView::HistoryView(HistoryModel* history, QWidget* parent) : QListView(parent), m_history(history) {
    setModel(history);
    setItemDelegate(new RowDelegate(this, history));
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
}

int HistoryView::selectedRow() const {
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void HistoryView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool menuKey = event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        emit listDoubleClicked();
        return;
    }
    if (menuKey) {
        event->accept();
        emit menuRequested(keyboardMenuPlace());
        return;
    }
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        event->accept();
        emit deleteRequested();
        return;
    }
    QListView::keyPressEvent(event);
}

// A screen reader takes the view's current line for the focused one, with or without the focus
// on the list: after a double click put a result back, the line went on reporting "focused"
// beside the expression box that had the focus. The current line is kept only while the list
// has the focus, and the selected line becomes current again when it comes back. A menu opened
// from the list or another window activated does not take the focus from the list.
void HistoryView::focusInEvent(QFocusEvent* event) {
    if (const int row = selectedRow(); row >= 0 && !currentIndex().isValid())
        selectionModel()->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
    QListView::focusInEvent(event);
}

void HistoryView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
}

void HistoryView::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // The desktop places a Menu-key request at the mouse pointer; the menu belongs to the line.
    emit menuRequested(event->reason() == QContextMenuEvent::Keyboard ? keyboardMenuPlace() : event->globalPos());
}

QPoint HistoryView::keyboardMenuPlace() {
    const int row = selectedRow();
    if (row < 0)
        return viewport()->mapToGlobal(QPoint(0, 0));
    const QModelIndex index = model()->index(row, 0);
    scrollTo(index);
    const QRect line = visualRect(index);
    return viewport()->mapToGlobal(QPoint(std::max(line.left(), 0), line.bottom() + 1));
}

void HistoryView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void HistoryView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void HistoryView::mouseDoubleClickEvent(QMouseEvent* event) {
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit listDoubleClicked();
}

int HistoryView::lineWidth(const QString& line) {
    // Short enough to keep, and few enough that looking one up stays cheap.
    constexpr qsizetype kLongestKept = 256;
    constexpr qsizetype kKept = 1024;
    const QFont font = QApplication::font();
    const int dpi = logicalDpiY();
    if (!m_metrics || dpi != m_measuredDpi || font != m_measuredFont) {
        m_measuredFont = font;
        m_measuredDpi = dpi;
        m_metrics.emplace(font, this);
        m_knownWidths.clear();
    }
    if (line.size() > kLongestKept)
        return m_metrics->horizontalAdvance(line);
    if (const auto known = m_knownWidths.constFind(line); known != m_knownWidths.cend())
        return *known;
    if (m_knownWidths.size() >= kKept)
        m_knownWidths.clear();
    const int width = m_metrics->horizontalAdvance(line);
    m_knownWidths.insert(line, width);
    return width;
}

int HistoryView::rowWidth() const {
    const int narrowest = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
    return std::max(m_history->horizontalExtent(), narrowest);
}

} // namespace app
