#include "app/widgets.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstdint>

#include "app/history.h"
#include "app/textconv.h"
#include "eval/numbertext.h"

namespace app {

void PlainLineEdit::focusInEvent(QFocusEvent* event) {
    const int caret = cursorPosition();
    const bool hadSelection = hasSelectedText();
    QLineEdit::focusInEvent(event);
    if (!hadSelection && (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason))
        setCursorPosition(caret);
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
    const int value = precision();
    if (value < kMinimum || value > kMaximum)
        setValue(std::clamp(value, kMinimum, kMaximum));
}

namespace {

class RowDelegate final : public QStyledItemDelegate {
public:
    RowDelegate(HistoryModel* history, QListView* view)
        : QStyledItemDelegate(view), m_history(history), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        const int listWidth = m_view->width() - 2 * m_view->frameWidth();
        return QSize(std::max(m_history->horizontalExtent(), listWidth), HistoryView::kRowHeight);
    }

private:
    HistoryModel* m_history;
    QListView* m_view;
};

} // namespace

HistoryView::HistoryView(HistoryModel* history, QWidget* parent) : QListView(parent), m_history(history) {
    setModel(history);
    setItemDelegate(new RowDelegate(history, this));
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

void HistoryView::updateGeometries() {
    QListView::updateGeometries();
    // The rows may be a little wider than the visible part (when the vertical bar shows);
    // the sideways range is the extent alone.
    QScrollBar* bar = horizontalScrollBar();
    bar->setRange(0, std::max(0, m_history->horizontalExtent() - viewport()->width()));
    bar->setPageStep(viewport()->width());
}

} // namespace app
