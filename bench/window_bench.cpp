// The main window on the offscreen platform, driven the way a user drives it, with recording
// stand-ins for the message boxes, dialogs and URL opener (nothing waits on a modal box):
//
//   BM_ComputeListAndExport  the compute-list command on a 100,000-line expression file, all
//                            lines valid, then the export of the history (one timed step);
//                            counts the history list's paints during it and the longest
//                            stretch without one
//   BM_ComputeListRealClipboard  the same with Qt's own clipboard in place of the recording one
//   BM_CalculateOnLongHistory    one calculation typed into the expression box with 100,000 lines of history,
//                            the list's layout included
//   BM_RemoveMiddleLine      a line removed from the middle of a 100,000-line history and
//                            put back on top
//   BM_SumHistory            the sum command over a 100,000-line history
//   BM_HistoryPrepend        lines measured and put at the top of a shown history list
//   BM_ScrollHistory         one page scrolled and painted in a 100,000-line history
//   BM_ScrollLongLine/1      one page scrolled sideways and painted along the history line of a
//                            pasted 100,000-term sum (450,000 characters), drawn where it shows;
//                            /0 the same line drawn whole, as before
//   BM_ComputeLargeList      the compute-list command on 2,500,000 lines of "1+1" (10 MB), made
//                            in a temporary folder; reports the time and the process's peak
//                            resident memory (peak_rss_MB, from getrusage). The peak is the whole
//                            process's, so run this case alone (--benchmark_filter=ComputeLarge)
//
// Run with --benchmark_repetitions=3 --benchmark_report_aggregates_only=true; see RESULTS.md.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>

#include "app/application.h"
#include "app/history.h"
#include "app/mainwindow.h"
#include "app/widgets.h"
#include "ui/platform.h"

namespace {

struct Messages final : ui::MessageBoxes {
    QStringList shown;
    void show(QWidget*, const QString& text, const QString& caption, ui::MessageIcon) override {
        shown.append(caption + u'|' + text);
    }
    bool askYesNo(QWidget*, const QString&, const QString&) override { return true; }
};

struct Dialogs final : ui::FileDialogs {
    QString openAnswer;
    QString saveAnswer;
    QString openFile(QWidget*, const QString&, const QString&) override { return openAnswer; }
    QString saveFile(QWidget*, const QString&, const QString&, const QString&) override { return saveAnswer; }
};

struct Clipboard final : ui::Clipboard {
    QString text;
    long writes = 0;
    void setText(const QString& value) override {
        text = value;
        ++writes;
    }
};

// Qt's own clipboard, as the program uses it.
struct QtClipboard final : ui::Clipboard {
    void setText(const QString& value) override { QGuiApplication::clipboard()->setText(value); }
};

struct Urls final : ui::UrlOpener {
    void open(const QUrl&) override {}
};

// Records when the history list paints, to show how long the window goes without painting.
class PaintWatch final : public QObject {
  public:
    explicit PaintWatch(QWidget* watched) : QObject(watched) {
        watched->installEventFilter(this);
        m_clock.start();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            note();
        return false;
    }
    void note() {
        const qint64 now = m_clock.elapsed();
        m_longestGap = std::max(m_longestGap, now - m_last);
        m_last = now;
        ++m_paints;
    }
    long paints() const { return m_paints; }
    // The longest stretch without a paint, from the start to the last note().
    qint64 longestGap() const { return m_longestGap; }

  private:
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestGap = 0;
    long m_paints = 0;
};

// Short mixed lines as people keep them in expression files: operators, all three bracket
// kinds, functions, factorials, full-width signs, grouping commas and a trailing "=".
QString ExpressionLine(std::mt19937& random) {
    std::uniform_int_distribution<int> small(1, 99);
    std::uniform_int_distribution<int> shape(0, 7);
    const QString a = QString::number(small(random));
    const QString b = QString::number(small(random));
    const QString c = QString::number(small(random));
    switch (shape(random)) {
    case 0:
        return a + u'+' + b + u'*' + c;
    case 1:
        return QStringLiteral("(") + a + u'-' + b + QStringLiteral(")/") + c;
    case 2:
        return QStringLiteral("sin") + a + u'+' + b + u'=';
    case 3:
        return u'[' + a + u'+' + b + QStringLiteral("]^2-") + c;
    case 4:
        return a + QStringLiteral("×") + b + QStringLiteral("÷") + c;
    case 5:
        return QStringLiteral("{[(1+") + a + QStringLiteral(")*3]^2}/4+") + b;
    case 6:
        return QStringLiteral("1,") + a + QStringLiteral("0.5-") + QString::number(small(random) % 12) +
               QStringLiteral("!");
    default:
        return QStringLiteral("log2,") + a + u'*' + b + QStringLiteral(".25");
    }
}

QByteArray ExpressionFile(int lines) {
    std::mt19937 random(20240517);
    QString text;
    for (int i = 0; i < lines; ++i) {
        text += ExpressionLine(random);
        text += QStringLiteral("\r\n");
    }
    return QStringEncoder("GBK").encode(text);
}

// A shown main window on the stand-ins, its settings in a fresh folder.
struct Window {
    Messages messages;
    Dialogs dialogs;
    Clipboard clipboard;
    Urls urls;
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> form;

    explicit Window(ui::Clipboard* clipboardInUse = nullptr) {
        ui::Clipboard& used = clipboardInUse != nullptr ? *clipboardInUse : clipboard;
        form = std::make_unique<MainWindow>(ui::Platform{messages, dialogs, used, urls},
                                            folder.filePath(QStringLiteral("settings.ini")));
        form->show();
        // Painting starts once the platform has exposed the window.
        if (!QTest::qWaitForWindowExposed(form.get()))
            qFatal("the window was never exposed");
    }
    QString path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
    QAction* action(const char* name) const { return form->findChild<QAction*>(QString::fromLatin1(name)); }
    app::HistoryView* list() const {
        return form->findChild<app::HistoryView*>(QStringLiteral("historyList"));
    }
    QLineEdit* expressionEdit() const {
        return form->findChild<QLineEdit*>(QStringLiteral("expressionEdit"));
    }
    int rows() const { return list()->model()->rowCount(); }

    void importFile(const char* name, const QByteArray& bytes) {
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", name);
        file.close();
        dialogs.openAnswer = path(name);
        action("importAction")->trigger();
        messages.shown.clear();
    }
};

constexpr int kFileLines = 100000;

const QByteArray& HundredThousandLines() {
    static const QByteArray bytes = ExpressionFile(kFileLines);
    return bytes;
}

void ComputeListAndExport(benchmark::State& state, bool qtClipboard) {
    QtClipboard qt;
    long paints = 0;
    qint64 longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>(qtClipboard ? &qt : nullptr);
        window->importFile("list.txt", HundredThousandLines());
        window->dialogs.saveAnswer = window->path("results");
        auto* watch = new PaintWatch(window->list()->viewport());
        state.ResumeTiming();

        window->action("computeFileAction")->trigger();
        window->action("exportAction")->trigger();

        state.PauseTiming();
        watch->note(); // the end of the run counts as the end of the last gap
        paints = watch->paints() - 1;
        longestGap = std::max(longestGap, watch->longestGap());
        const QStringList expected{QStringLiteral("信息|全部算式已经计算完毕！"),
                                   QStringLiteral("信息|保存计算结果文件成功！")};
        if (window->messages.shown != expected || window->rows() != kFileLines ||
            QFileInfo(window->path("results.txt")).size() == 0) {
            state.SkipWithError("the run did not compute every line and export them");
            break;
        }
        window.reset();
        state.ResumeTiming();
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(kFileLines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
    state.counters["paints"] = static_cast<double>(paints);
    state.counters["longest_gap_ms"] = static_cast<double>(longestGap);
}

void BM_ComputeListAndExport(benchmark::State& state) {
    ComputeListAndExport(state, false);
}
BENCHMARK(BM_ComputeListAndExport)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_ComputeListRealClipboard(benchmark::State& state) {
    ComputeListAndExport(state, true);
}
BENCHMARK(BM_ComputeListRealClipboard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The process's peak resident memory so far, in megabytes.
double PeakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_ComputeLargeList(benchmark::State& state) {
    constexpr int kLines = 2'500'000;
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        {
            // Gone before the run, so that only the file holds the lines.
            QByteArray bytes;
            bytes.reserve(kLines * 5);
            for (int i = 0; i < kLines; ++i)
                bytes += "1+1\r\n";
            window->importFile("large.txt", bytes);
        }
        state.ResumeTiming();

        window->action("computeFileAction")->trigger();

        state.PauseTiming();
        const auto* history = static_cast<const app::HistoryModel*>(window->list()->model());
        if (window->messages.shown != QStringList{QStringLiteral("信息|全部算式已经计算完毕！")} ||
            window->rows() != kLines || history->line(0) != QStringLiteral("1+1=2.00") ||
            history->line(kLines - 1) != QStringLiteral("1+1=2.00") || window->form->resultText() != "2.00") {
            state.SkipWithError("the run did not compute every line");
            break;
        }
        state.counters["peak_rss_MB"] = PeakResidentMegabytes();
        window.reset();
        state.ResumeTiming();
    }
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(kLines) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComputeLargeList)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CalculateOnLongHistory(benchmark::State& state) {
    Window window;
    window.importFile("list.txt", HundredThousandLines());
    window.action("computeFileAction")->trigger();
    QLineEdit* expressionEdit = window.expressionEdit();
    app::HistoryView* list = window.list();
    for (auto _ : state) {
        expressionEdit->setText(QStringLiteral("{[(1+2)*3]^2}/4+sin30-log2,8*1.5"));
        QTest::keyClick(expressionEdit, Qt::Key_Return);
        // The rows are laid out again from the event loop after each insertion; count that too.
        list->doItemsLayout();
    }
    if (!expressionEdit->text().isEmpty())
        state.SkipWithError("the calculation failed");
}
BENCHMARK(BM_CalculateOnLongHistory)->Unit(benchmark::kMicrosecond);

// One line taken from the middle of a 100,000-line history and put back on top, as deleting the
// selected line and calculating it again do.
void BM_RemoveMiddleLine(benchmark::State& state) {
    Window window;
    window.importFile("list.txt", HundredThousandLines());
    window.action("computeFileAction")->trigger();
    auto* history = static_cast<app::HistoryModel*>(window.list()->model());
    for (auto _ : state) {
        const int row = history->rowCount() / 2;
        const QString line = history->line(row);
        history->removeLine(row);
        history->prepend(line, 1);
    }
    if (history->rowCount() != kFileLines)
        state.SkipWithError("the history lost lines");
}
BENCHMARK(BM_RemoveMiddleLine)->Unit(benchmark::kMicrosecond);

// The sum command over a 100,000-line history.
void BM_SumHistory(benchmark::State& state) {
    Window window;
    window.importFile("list.txt", HundredThousandLines());
    window.action("computeFileAction")->trigger();
    QAction* sum = window.action("sumHistoryAction");
    for (auto _ : state)
        sum->trigger();
    if (window.form->resultText().isEmpty())
        state.SkipWithError("no sum");
}
BENCHMARK(BM_SumHistory)->Unit(benchmark::kMillisecond);

void BM_HistoryPrepend(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::mt19937 random(7);
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(ExpressionLine(random) + QStringLiteral("=12.00"));
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window>();
        app::HistoryView* list = window->list();
        auto* history = static_cast<app::HistoryModel*>(list->model());
        const QFontMetrics metrics(QApplication::font(), list);
        state.ResumeTiming();
        for (const QString& line : lines)
            history->prepend(line, metrics.horizontalAdvance(line));
        list->viewport()->repaint();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_HistoryPrepend)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScrollHistory(benchmark::State& state) {
    Window window;
    window.importFile("list.txt", HundredThousandLines());
    window.action("computeFileAction")->trigger();
    app::HistoryView* list = window.list();
    // Lays the rows out now, as the event loop would before the first paint.
    list->scrollToBottom();
    list->scrollToTop();
    list->viewport()->repaint();
    QScrollBar* bar = list->verticalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + bar->pageStep()) % (bar->maximum() + 1);
        bar->setValue(value);
        list->viewport()->repaint();
    }
    if (bar->maximum() < kFileLines / 2)
        state.SkipWithError("the list does not hold the lines");
}
BENCHMARK(BM_ScrollHistory)->Unit(benchmark::kMicrosecond);

void BM_ScrollLongLine(benchmark::State& state) {
    Window window;
    QString sum = QStringLiteral("1.25");
    for (int i = 1; i < 100000; ++i)
        sum += i % 2 ? QStringLiteral("+3.5") : QStringLiteral("+0.75");
    window.expressionEdit()->setText(sum);
    QTest::keyClick(window.expressionEdit(), Qt::Key_Return);
    app::HistoryView* list = window.list();
    auto* history = static_cast<app::HistoryModel*>(list->model());
    if (history->rowCount() != 1 || history->stops(0).empty()) {
        state.SkipWithError("the sum is not in the history with its stops");
        return;
    }
    if (state.range(0) == 0) {
        // The same line without its stops, which the list draws whole.
        const QString line = history->line(0);
        history->prepend(line, QFontMetrics(QApplication::font(), list).horizontalAdvance(line));
        history->removeLine(1);
    }
    list->doItemsLayout();
    list->viewport()->repaint();
    QScrollBar* bar = list->horizontalScrollBar();
    int value = 0;
    for (auto _ : state) {
        value = (value + bar->pageStep()) % (bar->maximum() + 1);
        bar->setValue(value);
        list->viewport()->repaint();
    }
}
BENCHMARK(BM_ScrollLongLine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app::Application application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
