#include "app/history.h"

#include <QFontMetricsF>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "app/textconv.h"
#include "eval/evaluator.h"

namespace app {

HistoryModel::HistoryModel(QObject* parent) : QAbstractListModel(parent) {}

int HistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant HistoryModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_lines[indexOf(index.row())].text;
    return {};
}

QString HistoryModel::line(int row) const {
    return m_lines.at(indexOf(row)).text;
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

void HistoryModel::prepend(const QString& line, int width, std::vector<float> stops) {
    beginInsertRows(QModelIndex(), 0, 0);
    m_lines.push_back(Entry{line, width, std::move(stops)});
    if (m_widestStale) {
        // A removal took away the widest line; measure the rest once, as a fresh count would.
        m_widest = 0;
        for (const Entry& entry : m_lines)
            m_widest = std::max(m_widest, entry.width);
        m_widestStale = false;
    } else {
        m_widest = std::max(m_widest, width);
    }
    m_extent = 2 * m_widest;
    endInsertRows();
}

void HistoryModel::removeLine(int row) {
    const int at = indexOf(row);
    beginRemoveRows(QModelIndex(), row, row);
    if (m_lines[at].width >= m_widest)
        m_widestStale = true;
    m_lines.erase(m_lines.begin() + at);
    endRemoveRows();
}

void HistoryModel::clear() {
    beginResetModel();
    m_lines.clear();
    m_widest = 0;
    m_widestStale = false;
    m_extent = 0;
    endResetModel();
}

QStringList HistoryModel::linesOldestFirst() const {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(m_lines.size()));
    for (const Entry& entry : m_lines)
        lines.append(entry.text);
    return lines;
}

double HistoryModel::sumOfResults() const {
    eval::ResultSum sum;
    for (auto entry = m_lines.rbegin(); entry != m_lines.rend(); ++entry)
        sum.add(toCore(ResultPart(entry->text)));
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
