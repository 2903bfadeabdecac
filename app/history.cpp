#include "app/history.h"

#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "eval/evaluator.h"

namespace app {

namespace {

// The blocks grow from a few kilobytes, for the window that keeps a handful of lines, to two
// megabytes, so that millions of lines need only a few dozen blocks; a longer line gets a block
// of its own size.
constexpr std::uint32_t kFirstBlock = 4096;
constexpr std::uint32_t kLargestBlock = 1U << 20;

// The text after the first "=", or nothing when there is none.
std::u16string_view ResultOf(std::u16string_view line) {
    const std::size_t equals = line.find(u'=');
    return equals == std::u16string_view::npos ? std::u16string_view() : line.substr(equals + 1);
}

} // namespace

HistoryModel::HistoryModel(QObject* parent) : QAbstractListModel(parent) {}

HistoryModel::~HistoryModel() = default;

QModelIndex HistoryModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0 || parent.isValid() || static_cast<std::size_t>(row) >= m_shown)
        return {};
    return createIndex(row, 0);
}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_shown);
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return text(m_lines[indexOf(index.row())]).toString();
    return {};
}

QString HistoryModel::line(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_shown)
        throw std::out_of_range("no such history row");
    return text(m_lines[indexOf(row)]).toString();
}

const std::vector<float>& HistoryModel::stops(int row) const {
    static const std::vector<float> none;
    if (row < 0 || static_cast<std::size_t>(row) >= m_shown)
        throw std::out_of_range("no such history row");
    const Line& line = m_lines[indexOf(row)];
    if (line.length <= kLongLine || m_stops.empty())
        return none;
    const auto found = m_stops.find(key(line));
    return found == m_stops.end() ? none : found->second;
}

std::vector<float> LineStops(const QString& line, const QWidget& list) {
    std::vector<float> stops;
    if (line.size() <= kLongLine)
        return stops;
    const QFontMetricsF metrics(list.font(), &list);
    stops.reserve(static_cast<std::size_t>(line.size() / kStopSpacing + 1));
    double x = 0;
    for (qsizetype at = 0; at < line.size(); at += kStopSpacing) {
        stops.push_back(static_cast<float>(x));
        const QStringView stretch = QStringView(line).sliced(at, std::min(kStopSpacing, line.size() - at));
        x += metrics.horizontalAdvance(stretch.toString());
    }
    return stops;
}

std::uint32_t HistoryModel::placeFor(std::uint32_t length) {
    if (!m_blocks.empty()) {
        const Block& last = m_blocks.back();
        if (last.text && last.capacity - last.used >= length)
            return static_cast<std::uint32_t>(m_blocks.size() - 1);
    }
    std::uint32_t capacity = kFirstBlock;
    if (!m_blocks.empty())
        capacity = std::min(kLargestBlock, std::max(kFirstBlock, 2 * m_blocks.back().capacity));
    capacity = std::max(capacity, length);
    if (m_blocks.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("history too long");
    Block block;
    block.text = std::make_unique_for_overwrite<char16_t[]>(capacity);
    block.capacity = capacity;
    m_blocks.push_back(std::move(block));
    return static_cast<std::uint32_t>(m_blocks.size() - 1);
}

void HistoryModel::prepend(QStringView line, int width, std::vector<float> stops) {
    const auto length = static_cast<std::uint32_t>(line.size());
    const std::uint32_t at = placeFor(length);
    Block& block = m_blocks[at];
    std::copy_n(line.utf16(), length, block.text.get() + block.used);
    const Line added{at, block.used, length, width};
    block.used += length;
    block.live += length;
    m_usedText += length;
    m_liveText += length;
    if (!stops.empty())
        m_stops[key(added)] = std::move(stops);

    const bool show = !m_holding;
    if (show)
        beginInsertRows(QModelIndex(), 0, 0);
    m_lines.push_back(added);
    if (m_widestStale) {
        // A removal took away the widest line; measure the rest once, as a fresh count would.
        m_widest = 0;
        for (const Line& kept : m_lines)
            m_widest = std::max(m_widest, kept.width);
        m_widestStale = false;
    } else {
        m_widest = std::max(m_widest, width);
    }
    m_extent = 2 * m_widest;
    if (show) {
        m_shown = m_lines.size();
        endInsertRows();
    }
}

void HistoryModel::holdNewLines(bool hold) {
    if (!hold)
        showHeldLines();
    m_holding = hold;
}

void HistoryModel::showHeldLines() {
    if (m_shown == m_lines.size())
        return;
    beginInsertRows(QModelIndex(), 0, static_cast<int>(m_lines.size() - m_shown) - 1);
    m_shown = m_lines.size();
    endInsertRows();
}

void HistoryModel::removeLine(int row) {
    const std::size_t at = indexOf(row);
    beginRemoveRows(QModelIndex(), row, row);
    const Line gone = m_lines[at];
    if (gone.width >= m_widest)
        m_widestStale = true;
    if (gone.length > kLongLine)
        m_stops.erase(key(gone));
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(at));
    --m_shown;
    m_liveText -= gone.length;
    Block& block = m_blocks[gone.block];
    block.live -= gone.length;
    // A block that no line uses any more goes at once, unless new lines still go into it.
    if (block.live == 0 && gone.block + 1 < m_blocks.size()) {
        m_usedText -= block.used;
        block = Block{};
    }
    compactIfWasteful();
    endRemoveRows();
}

// Each removal leaves its text behind in its block. Once that text outweighs the kept lines
// (and a block's worth, so a short history is not copied at every removal), the kept lines are
// copied into fresh blocks: a copy of everything for at least as much text removed as kept,
// so a long series of removals costs no more than twice the removals themselves.
void HistoryModel::compactIfWasteful() {
    const std::size_t waste = m_usedText - m_liveText;
    if (waste <= m_liveText || waste <= kLargestBlock)
        return;
    std::vector<Block> old = std::exchange(m_blocks, {});
    std::unordered_map<std::uint64_t, std::vector<float>> oldStops = std::exchange(m_stops, {});
    m_usedText = 0;
    for (Line& line : m_lines) {
        const Block& from = old[line.block];
        const std::uint32_t at = placeFor(line.length);
        Block& to = m_blocks[at];
        std::copy_n(from.text.get() + line.offset, line.length, to.text.get() + to.used);
        const std::uint64_t oldKey = key(line);
        line.block = at;
        line.offset = to.used;
        to.used += line.length;
        to.live += line.length;
        m_usedText += line.length;
        if (line.length > kLongLine) {
            if (auto found = oldStops.find(oldKey); found != oldStops.end())
                m_stops[key(line)] = std::move(found->second);
        }
    }
}

void HistoryModel::clear() {
    beginResetModel();
    // Assigned fresh containers rather than cleared ones, so the memory goes too.
    m_lines = std::deque<Line>();
    m_shown = 0;
    m_blocks = std::vector<Block>();
    m_stops = decltype(m_stops)();
    m_usedText = 0;
    m_liveText = 0;
    m_widest = 0;
    m_widestStale = false;
    m_extent = 0;
    endResetModel();
}

QStringList HistoryModel::linesOldestFirst() const {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(m_lines.size()));
    forEachLineOldestFirst([&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

double HistoryModel::sumOfResults() const {
    eval::ResultSum sum;
    for (auto line = m_lines.rbegin(); line != m_lines.rend(); ++line)
        sum.add(ResultOf(std::u16string_view(m_blocks[line->block].text.get() + line->offset, line->length)));
    return sum.value();
}

QString HistoryModel::ExpressionPart(const QString& line) {
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? line : line.first(equals);
}

QString HistoryModel::ResultPart(const QString& line) {
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.sliced(equals + 1);
}

} // namespace app
