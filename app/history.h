#pragma once
// The history of successful calculations, newest first: "expression=result" lines. Kept in
// arrival order underneath (so adding a line costs the same with 100,000 lines as with one)
// and shown reversed. Besides the lines it keeps the list's horizontal scroll extent: twice
// the width of the widest line, in the widths the window measures.
//
// A computed expression file can leave millions of short lines here, so a line is no object of
// its own: the texts sit one after another in large blocks of UTF-16, and each line is a record
// of 16 bytes saying where its text is and how wide it is drawn. A QString per line cost about
// ten times the text it held.

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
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
    ~HistoryModel() override;

    // Without the checks of the base class, which asks rowCount() and columnCount() each time:
    // the list asks for the index of every row, twice, each time it lays its rows out.
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // True when no line is kept, shown or held back.
    bool isEmpty() const { return m_lines.empty(); }
    // Row 0 is the newest line.
    QString line(int row) const;
    // Adds a line at the top; `width` is its drawn width in pixels, `stops` where every
    // kStopSpacing-th character starts (see LineStops).
    void prepend(QStringView line, int width, std::vector<float> stops = {});
    // The stops of a row's line: empty for a line of at most kLongLine characters.
    const std::vector<float>& stops(int row) const;
    // Removing a line leaves the extent as it was; only an addition or clear() changes it.
    void removeLine(int row);
    void clear();
    int horizontalExtent() const { return m_extent; }

    // While held, prepend() keeps the lines but tells the views nothing: a view answers every
    // inserted row (its layout, its selection, its scroll bars), which cost more than the
    // calculation when a file of millions of lines ran. showHeldLines() inserts them all as one
    // block of rows. Rows and line(row) count the shown lines only; isEmpty(), the sum and the
    // oldest-first lines count every line.
    void holdNewLines(bool hold);
    void showHeldLines();

    // Oldest first, as a results file holds them.
    QStringList linesOldestFirst() const;
    // Calls f(QStringView) with each line, oldest first; the view lasts until the next change.
    template <class F>
    void forEachLineOldestFirst(F f) const {
        for (const Line& line : m_lines)
            f(text(line));
    }
    // The results as shown, added up newest first in double precision; throws the reading
    // failure of a result that is no number, and an overflow when the sum leaves the double range.
    double sumOfResults() const;

    // The text before the first "=" and the text after it.
    static QString ExpressionPart(const QString& line);
    static QString ResultPart(const QString& line);

private:
    // Where a line's text is: `length` code units from `offset` in block `block`.
    struct Line {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t length;
        std::int32_t width;
    };
    struct Block {
        std::unique_ptr<char16_t[]> text; // null once every line in it is gone
        std::uint32_t capacity = 0;
        std::uint32_t used = 0;
        std::uint32_t live = 0; // code units of lines still kept
    };

    QStringView text(const Line& line) const {
        return QStringView(m_blocks[line.block].text.get() + line.offset, line.length);
    }
    static std::uint64_t key(const Line& line) { return std::uint64_t{line.block} << 32 | line.offset; }
    // The index in m_lines of a shown row.
    std::size_t indexOf(int row) const { return m_shown - 1 - static_cast<std::size_t>(row); }
    // Room for `length` code units at the end of the last block, in a new block if need be.
    std::uint32_t placeFor(std::uint32_t length);
    // Copies the kept lines into fresh blocks once the removed ones take more room than they do.
    void compactIfWasteful();

    // Oldest first; the first m_shown are rows. A deque grows without moving what it holds, so
    // millions of lines never need twice their room for a moment.
    std::deque<Line> m_lines;
    std::size_t m_shown = 0;
    bool m_holding = false;
    std::vector<Block> m_blocks;
    std::size_t m_usedText = 0; // code units in the blocks, of removed lines too
    std::size_t m_liveText = 0;
    // The stops of the few lines that have them, by key(line).
    std::unordered_map<std::uint64_t, std::vector<float>> m_stops;
    int m_widest = 0;
    bool m_widestStale = false; // the widest line was removed since the last measure
    int m_extent = 0;
};

} // namespace app
