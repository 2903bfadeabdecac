#pragma once
// The history of successful calculations, newest first: "expression=result" lines. Kept in
// arrival order underneath (so adding a line costs the same with 100,000 lines as with one)
// and shown reversed. Besides the lines it keeps the list's horizontal scroll extent: twice
// the width of the widest line, in the widths the window measures.

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

#include <vector>

namespace app {

class HistoryModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit HistoryModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    bool isEmpty() const { return m_lines.empty(); }
    // Row 0 is the newest line.
    QString line(int row) const;
    // Adds a line at the top; `width` is its drawn width in pixels.
    void prepend(const QString& line, int width);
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
    };
    int indexOf(int row) const { return static_cast<int>(m_lines.size()) - 1 - row; }

    std::vector<Entry> m_lines; // oldest first
    int m_widest = 0;
    bool m_widestStale = false; // the widest line was removed since the last measure
    int m_extent = 0;
};

} // namespace app
