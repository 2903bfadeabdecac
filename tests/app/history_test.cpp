// The history's storage: lines packed into shared blocks of text must come back whole after
// removals anywhere, compaction, clearing, lines longer than a block and characters outside the
// Basic Multilingual Plane; rows held back during a run must reach the views as one block.

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <vector>

#include "app/history.h"

namespace {

// Every line, newest first, as the rows show them.
QStringList Rows(const app::HistoryModel& history) {
    QStringList rows;
    for (int row = 0; row < history.rowCount(); ++row)
        rows.append(history.line(row));
    return rows;
}

QStringList Streamed(const app::HistoryModel& history) {
    QStringList lines;
    history.forEachLineOldestFirst([&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

QStringList Reversed(QStringList lines) {
    std::reverse(lines.begin(), lines.end());
    return lines;
}

// A line of `length` characters that starts with `number`.
QString Filler(int number, int length) {
    QString line = QString::number(number) + u'=';
    line += QString(length - line.size(), u'7');
    return line;
}

} // namespace

class HistoryTest : public QObject {
    Q_OBJECT
  private slots:
    void removal_data();
    void removal();
    void clearThenReuse();
    void nonBmpCharacters();
    void lineLongerThanABlock();
    void compactionKeepsTextsAndStops();
    void heldLinesShownAsOneBlock();
};

void HistoryTest::removal_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("left"); // newest first
    QTest::newRow("newest") << 0 << QStringList{"4=4", "3=3", "2=2", "1=1"};
    QTest::newRow("middle") << 2 << QStringList{"5=5", "4=4", "2=2", "1=1"};
    QTest::newRow("oldest") << 4 << QStringList{"5=5", "4=4", "3=3", "2=2"};
}

void HistoryTest::removal() {
    QFETCH(int, row);
    QFETCH(QStringList, left);
    app::HistoryModel history;
    for (int i = 1; i <= 5; ++i)
        history.prepend(QStringLiteral("%1=%1").arg(i), 10 * i);
    history.removeLine(row);
    QCOMPARE(Rows(history), left);
    QCOMPARE(history.linesOldestFirst(), Reversed(left));
    QCOMPARE(Streamed(history), Reversed(left));
    double sum = 0;
    for (const QString& line : left)
        sum += app::HistoryModel::ResultPart(line).toDouble();
    QCOMPARE(history.sumOfResults(), sum);
    // A line added afterwards lands on top and leaves the others as they were.
    history.prepend(QStringLiteral("6=6"), 60);
    QCOMPARE(Rows(history), QStringList{"6=6"} + left);
}

void HistoryTest::clearThenReuse() {
    app::HistoryModel history;
    history.prepend(QStringLiteral("1=1.00"), 50);
    history.prepend(QStringLiteral("2=2.00"), 70);
    history.clear();
    QVERIFY(history.isEmpty());
    QCOMPARE(history.rowCount(), 0);
    QCOMPARE(history.horizontalExtent(), 0);
    QVERIFY(Streamed(history).isEmpty());
    history.prepend(QStringLiteral("3=3.00"), 30);
    QCOMPARE(Rows(history), QStringList{"3=3.00"});
    QCOMPARE(history.horizontalExtent(), 60);
}

void HistoryTest::nonBmpCharacters() {
    // U+1D7D9 and U+1F600 take two UTF-16 code units each.
    const QString line = QStringLiteral("\U0001D7D9+\U0001F600+1=2\U0001F600");
    const QString after = QStringLiteral("1=\U0001D7D9");
    app::HistoryModel history;
    history.prepend(line, 1);
    history.prepend(after, 1);
    QCOMPARE(Rows(history), (QStringList{after, line}));
    QCOMPARE(Streamed(history), (QStringList{line, after}));
    QCOMPARE(history.index(1, 0).data().toString(), line);
    history.removeLine(0);
    QCOMPARE(Rows(history), QStringList{line});
}

// A line that does not fit in a block of the largest size gets a block of its own; the lines
// on either side stay in theirs.
void HistoryTest::lineLongerThanABlock() {
    const QString huge = Filler(2, 1'500'000);
    app::HistoryModel history;
    history.prepend(QStringLiteral("1=1"), 1);
    history.prepend(huge, 1);
    history.prepend(QStringLiteral("3=3"), 1);
    QCOMPARE(Rows(history), (QStringList{"3=3", huge, "1=1"}));
    history.removeLine(1);
    QCOMPARE(Rows(history), (QStringList{"3=3", "1=1"}));
}

// Removing most lines of a large history leaves more removed text than kept text, which makes
// the history copy what it keeps into fresh blocks: every kept line and the stops of a long
// line must move with it.
void HistoryTest::compactionKeepsTextsAndStops() {
    app::HistoryModel history;
    const QString longLine = Filler(0, 3000);
    const std::vector<float> longStops{0.0F, 500.5F, 1001.0F};
    history.prepend(longLine, 9000, longStops);
    QStringList kept{longLine};
    constexpr int kLines = 3000; // 3 million characters, several blocks
    for (int i = 1; i <= kLines; ++i)
        history.prepend(Filler(i, 1000), i);
    // Every line but each tenth goes, from the newest down, so every block keeps some text.
    for (int i = kLines; i >= 1; --i) {
        if (i % 10 != 0)
            history.removeLine(kLines / 10 - i / 10); // below the tenths kept above it
    }
    for (int i = 10; i <= kLines; i += 10)
        kept.append(Filler(i, 1000));
    QCOMPARE(Streamed(history), kept);
    const int longRow = history.rowCount() - 1;
    QCOMPARE(history.line(longRow), longLine);
    QCOMPARE(history.stops(longRow), longStops);
    for (int row = 0; row < longRow; ++row)
        QVERIFY(history.stops(row).empty());
    // The widths went with their lines: the widest is the long line's, then line 3000's.
    history.prepend(QStringLiteral("x=1"), 1);
    QCOMPARE(history.horizontalExtent(), 2 * 9000);
    history.removeLine(history.rowCount() - 1);
    history.prepend(QStringLiteral("y=1"), 1);
    QCOMPARE(history.horizontalExtent(), 2 * kLines);
}

void HistoryTest::heldLinesShownAsOneBlock() {
    app::HistoryModel history;
    history.prepend(QStringLiteral("1=1"), 10);
    QSignalSpy inserted(&history, &QAbstractItemModel::rowsInserted);
    history.holdNewLines(true);
    history.prepend(QStringLiteral("2=2"), 10);
    history.prepend(QStringLiteral("3=3"), 40);
    QCOMPARE(history.rowCount(), 1);
    QCOMPARE(history.line(0), QStringLiteral("1=1"));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(history.sumOfResults(), 6.0);
    QCOMPARE(history.horizontalExtent(), 80);
    history.showHeldLines();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 1);
    QCOMPARE(Rows(history), (QStringList{"3=3", "2=2", "1=1"}));
    history.prepend(QStringLiteral("4=4"), 10);
    history.holdNewLines(false);
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(history.line(0), QStringLiteral("4=4"));
    history.prepend(QStringLiteral("5=5"), 10);
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(history.rowCount(), 5);
}

QTEST_GUILESS_MAIN(HistoryTest)
#include "history_test.moc"
