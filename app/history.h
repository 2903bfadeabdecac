#pragma once
// The history of successful calculations, newest first: "expression=result" lines. Kept in
// arrival order underneath (so adding a line costs the same with 100,000 lines as with one)
// and shown reversed. Besides the lines it keeps the list's horizontal scroll extent: twice
// the width of the widest line, in the widths the window measures.

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace app {

// A line longer than this is drawn only where it shows (see LineStops).
constexpr qsizetype kLongLine = 2000;
// The characters between two stops of a long line.
constexpr qsizetype kStopSpacing = 64;

// Where characters 0, kStopSpacing, 2 kStopSpacing, ... of a long line start, in pixels from its
// start in the font of `list`, for the list to draw only the part of the line in view: Qt lays a
// text out afresh at every paint, which took about a tenth of a second for the row of a pasted
// sum of 100,000 terms, at every click, key and scroll step. Each stretch is measured as a text
// of its own. Empty, and nothing measured, for a line of at most kLongLine characters.
std::vector<float> LineStops(const QString& line, const QWidget& list);

class HistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit HistoryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    bool isEmpty() const { return m_lines.empty(); }
    // Row 0 is the newest line.
    QString line(int row) const;
    // Adds a line at the top; `width` is its drawn width in pixels, `stops` where every
    // kStopSpacing-th character starts (see LineStops).
    void prepend(const QString& line, int width, std::vector<float> stops = {});
    // The stops of a row's line: empty for a line of at most kLongLine characters.
    const std::vector<float>& stops(int row) const { return m_lines[indexOf(row)].stops; }
    // Removing a line leaves the extent as it was; only an addition or clear() changes it.
    void removeLine(int row);
    void clear();
    int horizontalExtent() const { return m_extent; }

    // Oldest first, as a results file holds them.
    QStringList linesOldestFirst() const;
    // The results as shown, added up newest first in double precision; throws the reading
    // failure of a result that is no number, and an overflow when the sum leaves the double range.
    double sumOfResults() const;

    // The text before the first "=" and the text after it.
    static QString ExpressionPart(const QString& line);
    static QString ResultPart(const QString& line);

private:
    struct Entry {
        QString text;
        int width = 0;
        std::vector<float> stops;
    };
    int indexOf(int row) const { return static_cast<int>(m_lines.size()) - 1 - row; }

    std::vector<Entry> m_lines; // oldest first
    int m_widest = 0;
    bool m_widestStale = false; // the widest line was removed since the last measure
    int m_extent = 0;
};

} // namespace app
