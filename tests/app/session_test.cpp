// Sessions of the program as it ships (the desktop's message boxes, file dialogs and clipboard,
// the tool windows wired as main() wires them) on a real X display, driven by key and mouse
// events as a user drives it. After every step the event loop must answer at once and the
// process must sit idle, and the window must show what the step leaves. Layout, scroll bars,
// Qt's own dialogs and window stacking only behave for real here: the offscreen suites passed
// while the window spun for ever after its 13th history line. tests/on-display.sh starts the
// Xvfb server; docs/WINDOW-CHECKS.md lists the paths covered.

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/program.h"
#include "app/widgets.h"

namespace {

constexpr int kAnswerMilliseconds = 100;
constexpr int kQuietMilliseconds = 200;
// Over the quiet window an idle process uses next to no CPU and delivers a handful of events
// (a caret blink, a repaint); one that keeps posting work to itself uses the core it gets and
// delivers thousands. CPU time alone would miss a spin on a machine too loaded to give it a core.
constexpr qint64 kBusyCpuMicroseconds = 100'000;
constexpr int kBusyEvents = 100;

qint64 CpuMicroseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * qint64(1'000'000) + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

class EventCounter final : public QObject {
  public:
    int count = 0;
    bool eventFilter(QObject*, QEvent*) override {
        ++count;
        return false;
    }
};

QString Describe(QWidget* modal) {
    const auto* box = qobject_cast<QMessageBox*>(modal);
    return modal->windowTitle() + u'|' + (box ? box->text() : QString());
}

// Answers the modal windows a step opens, in the order given. A modal window runs its own
// event loop until it closes, so the answers come from a timer that looks for it. A modal
// window nobody expected is recorded and closed, so the session goes on and the test fails.
class ModalAnswers final : public QObject {
  public:
    using Answer = std::function<void(QWidget*)>;

    ModalAnswers() {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
        m_timer.start(10);
    }
    void expect(Answer answer) { m_answers.push_back(std::move(answer)); }
    bool allGiven() const { return m_answers.empty(); }
    QStringList unexpected;

  private:
    void poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        if (modal == m_answered) {
            // An answer that did not close its window would leave the session waiting for ever.
            if (m_since.hasExpired(kStuckMilliseconds)) {
                unexpected.append(QStringLiteral("still open after its answer: ") + Describe(modal));
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                m_since.restart();
            }
            return;
        }
        m_answered = modal;
        m_since.start();
        if (m_answers.empty()) {
            unexpected.append(Describe(modal));
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            return;
        }
        // Answered from a queued call rather than this timer's slot, so a modal window the
        // answer opens in turn finds the timer running.
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        QMetaObject::invokeMethod(
            this,
            [answer = std::move(answer), modal = QPointer<QWidget>(modal)] {
                if (modal)
                    answer(modal);
            },
            Qt::QueuedConnection);
    }

    static constexpr qint64 kStuckMilliseconds = 20'000;
    QTimer m_timer;
    std::deque<Answer> m_answers;
    QPointer<QWidget> m_answered;
    QElapsedTimer m_since;
};

// Types `text` into `widget` key by key; characters without a key of their own (Chinese)
// come as key events that carry the character, as an input method delivers them.
void TypeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A message box: records it, then presses its button that reads `button`.
ModalAnswers::Answer Press(QStringList& seen, const QString& button) {
    return [&seen, button](QWidget* modal) {
        seen.append(Describe(modal));
        for (QAbstractButton* candidate : modal->findChildren<QAbstractButton*>()) {
            if (candidate->text().remove(u'&') == button) {
                QTest::mouseClick(candidate, Qt::LeftButton);
                return;
            }
        }
        seen.append(QStringLiteral("no button ") + button);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
    };
}

// A message box with one button: records it and answers it with Enter.
ModalAnswers::Answer Acknowledge(QStringList& seen) {
    return [&seen](QWidget* modal) {
        seen.append(Describe(modal));
        QTest::keyClick(modal, Qt::Key_Return);
    };
}

// Qt's file dialog: types `fileName` into its name box and presses Enter, in the session's
// folder (the working folder). The dialog opens in the folder of the last one accepted, a
// folder an earlier session has deleted; the user's walk to the right folder is left out.
ModalAnswers::Answer ChooseFile(QStringList& seen, const QString& fileName) {
    return [&seen, typed = fileName](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (dialog == nullptr || name == nullptr) {
            seen.append(QStringLiteral("not Qt's file dialog: ") + modal->metaObject()->className());
            if (auto* other = qobject_cast<QDialog*>(modal))
                other->reject();
            return;
        }
        seen.append(dialog->windowTitle() + u'|' + dialog->nameFilters().join(u';'));
        dialog->setDirectory(QDir::currentPath());
        name->selectAll();
        TypeText(name, typed);
        // The name box completes what was typed; its list must not take the Enter.
        if (QWidget* completions = name->completer() ? name->completer()->popup() : nullptr;
            completions != nullptr && completions->isVisible())
            QTest::keyClick(completions, Qt::Key_Escape);
        QTest::keyClick(name, Qt::Key_Return);
    };
}

// The top-level X window that holds `window` (a window manager's frame, or the window itself).
xcb_window_t TopLevel(xcb_connection_t* connection, xcb_window_t window) {
    for (;;) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
        if (tree == nullptr)
            return window;
        const xcb_window_t parent = tree->parent;
        const xcb_window_t root = tree->root;
        free(tree);
        if (parent == root || parent == XCB_NONE)
            return window;
        window = parent;
    }
}

// The stacking position of `window` among the screen's top-level windows, bottom first.
int StackingIndex(xcb_connection_t* connection, xcb_window_t window) {
    const xcb_window_t top = TopLevel(connection, window);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, screen->root), nullptr);
    if (tree == nullptr)
        return -1;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    int index = -1;
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        if (children[i] == top)
            index = i;
    }
    free(tree);
    return index;
}

xcb_window_t TransientFor(xcb_connection_t* connection, xcb_window_t window) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    xcb_window_t parent = XCB_NONE;
    if (reply != nullptr && xcb_get_property_value_length(reply) == sizeof(xcb_window_t))
        parent = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    free(reply);
    return parent;
}

xcb_connection_t* Connection() {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

// Stops the test function when the check inside a helper failed.
#define CHECKED(call)                                                                                        \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed())                                                                      \
            return;                                                                                          \
    } while (false)

class SessionTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void typedCalculationsStayAnswering();
    void expressionFileOfTenThousandLines();
    void historyCommandsByMouse();
    void historyCommandsByKeyboard();
    void precisionBox();
    void toolWindowsWithAlwaysOnTop();
    void wordingShowsTheStartOfLongTexts();
    void exportAsksOnceBeforeReplacing_data();
    void exportAsksOnceBeforeReplacing();
    void errorBoxKeepsItsCaption();
    void longPastedExpressionSitsIdle();

  private:
    void activateMainWindow();
    void expectIdle(const QString& step);
    // The process's CPU time over `milliseconds` with events processed, in microseconds.
    qint64 cpuOver(int milliseconds);
    // One measurement: empty when the process answered and sat idle, else what went wrong.
    QString measureIdle(const QString& step);
    void type(const QString& expression);
    void calculate(const QString& expression);
    void clickMenu(QMenu* menu, QAction* action);
    void openHistoryMenuByMouse(int row);
    void openHistoryMenuByKeyboard();
    void focusHistoryByKeyboard();
    void expectModalsDone();
    void expectStackedAboveMain(QWidget* window, const QString& step);

    template <class T> T* child(const char* name) const {
        T* found = m_window->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no child %s", name);
        return found;
    }
    QLineEdit* expressionEdit() const { return child<QLineEdit>("expressionEdit"); }
    QLineEdit* resultEdit() const { return child<QLineEdit>("resultEdit"); }
    app::HistoryView* list() const { return child<app::HistoryView>("historyList"); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QMenu* menu(const char* name) const { return child<QMenu>(name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }
    // A point of the row in the visible part of the list: a long line's row is far wider.
    QPoint visiblePoint(int row) const {
        const QRect place = list()->visualRect(list()->model()->index(row, 0));
        return {std::min(place.center().x(), list()->viewport()->width() / 2), place.center().y()};
    }
    QStringList lines() const {
        QStringList all;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            all.append(list()->model()->index(row, 0).data().toString());
        return all;
    }

    ui::QtPlatformPtr m_desktop;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ModalAnswers> m_answers;
    QStringList m_seen;
};

void SessionTest::initTestCase() {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("the sessions run on a real X display (QT_QPA_PLATFORM=xcb, see tests/on-display.sh)");
    QVERIFY(Connection() != nullptr);
}

void SessionTest::init() {
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_folder->path()));
    m_desktop = ui::MakeQtPlatform();
    const ui::Platform platform = ui::PlatformOf(*m_desktop);
    m_window = std::make_unique<MainWindow>(platform, m_folder->filePath(QStringLiteral("settings.ini")));
    static_cast<app::Application*>(QCoreApplication::instance())
        ->setErrorReporter(&m_window->errorReporter());
    app::InstallToolWindows(*m_window, platform);
    m_answers = std::make_unique<ModalAnswers>();
    m_seen.clear();
    m_window->showCentred();
    QTimer::singleShot(0, m_window.get(), [this] { m_window->makeToolWindows(); });
    CHECKED(activateMainWindow());
    QTest::mouseClick(expressionEdit(), Qt::LeftButton);
    QTRY_VERIFY(expressionEdit()->hasFocus());
    CHECKED(expectIdle(QStringLiteral("start")));
}

void SessionTest::cleanup() {
    QDir::setCurrent(QDir::tempPath());
    static_cast<app::Application*>(QCoreApplication::instance())->setErrorReporter(nullptr);
    m_answers.reset();
    m_window.reset();
    m_desktop.reset();
    m_folder.reset();
}

void SessionTest::activateMainWindow() {
    // What a window manager does for a new window, and for the main window when its dialog
    // closes; a bare X server leaves the focus nowhere.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// A loaded machine can hold back one measurement; a loop that spins keeps spinning, so a step
// passes when any of a few measurements in a row finds the process answering and idle.
constexpr int kIdleAttempts = 3;

void SessionTest::expectIdle(const QString& step) {
    QString failure;
    for (int attempt = 0; attempt < kIdleAttempts; ++attempt) {
        failure = measureIdle(step);
        if (failure.isEmpty())
            return;
    }
    QFAIL(qPrintable(failure));
}

QString SessionTest::measureIdle(const QString& step) {
    QTimer answer;
    answer.setSingleShot(true);
    QSignalSpy answered(&answer, &QTimer::timeout);
    QElapsedTimer clock;
    clock.start();
    answer.start(0);
    if (!answered.wait(kAnswerMilliseconds) || clock.elapsed() > kAnswerMilliseconds)
        return step + QStringLiteral(": the event loop did not answer within 100 ms");

    EventCounter events;
    qApp->installEventFilter(&events);
    const qint64 cpuBefore = CpuMicroseconds();
    QTimer quiet;
    quiet.setSingleShot(true);
    QSignalSpy over(&quiet, &QTimer::timeout);
    quiet.start(kQuietMilliseconds);
    const bool ended = over.wait(10 * kQuietMilliseconds);
    const qint64 cpu = CpuMicroseconds() - cpuBefore;
    qApp->removeEventFilter(&events);
    if (!ended)
        return step + QStringLiteral(": a 200 ms timer did not fire within 2 s");
    if (cpu >= kBusyCpuMicroseconds || events.count >= kBusyEvents)
        return step + QStringLiteral(": busy while idle (%1 µs CPU, %2 events in 200 ms)").arg(cpu).arg(events.count);
    return QString();
}

qint64 SessionTest::cpuOver(int milliseconds) {
    const qint64 before = CpuMicroseconds();
    QTest::qWait(milliseconds);
    return CpuMicroseconds() - before;
}

void SessionTest::type(const QString& expression) {
    QTest::keyClicks(expressionEdit(), expression);
}

void SessionTest::calculate(const QString& expression) {
    type(expression);
    QTest::keyClick(expressionEdit(), Qt::Key_Return);
}

void SessionTest::clickMenu(QMenu* menu, QAction* action) {
    QMenuBar* bar = m_window->menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    QTRY_VERIFY(!menu->isVisible());
}

void SessionTest::openHistoryMenuByMouse(int row) {
    // Through the window, as the X server's button press comes: the window turns a press of
    // the secondary button into the context menu request.
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {},
                      list()->viewport()->mapTo(m_window.get(), visiblePoint(row)));
    QTRY_VERIFY(menu("historyMenu")->isVisible());
}

void SessionTest::openHistoryMenuByKeyboard() {
    // The xcb platform turns a press of the Menu key into a keyboard context-menu request for
    // the focused widget; QTest's key events do not pass through the platform, so the request
    // is sent as the platform sends it.
    QTRY_VERIFY(list()->hasFocus());
    QContextMenuEvent request(QContextMenuEvent::Keyboard, list()->viewport()->rect().center(),
                              list()->viewport()->mapToGlobal(list()->viewport()->rect().center()));
    QApplication::sendEvent(list()->viewport(), &request);
    QTRY_VERIFY(menu("historyMenu")->isVisible());
}

void SessionTest::focusHistoryByKeyboard() {
    // The list is the last control in the tab order, so Shift+Tab from the expression box.
    QTest::mouseClick(expressionEdit(), Qt::LeftButton);
    QTRY_VERIFY(expressionEdit()->hasFocus());
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(list()->hasFocus());
}

void SessionTest::expectModalsDone() {
    QVERIFY2(m_answers->allGiven(), "an expected modal window never opened");
    QVERIFY2(m_answers->unexpected.isEmpty(), qPrintable(m_answers->unexpected.join(u'\n')));
}

void SessionTest::expectStackedAboveMain(QWidget* window, const QString& step) {
    xcb_connection_t* connection = Connection();
    QVERIFY2(window->isVisible(), qPrintable(step + QStringLiteral(": not shown")));
    QCOMPARE(TransientFor(connection, static_cast<xcb_window_t>(window->winId())),
             static_cast<xcb_window_t>(m_window->winId()));
    QTRY_VERIFY2(StackingIndex(connection, static_cast<xcb_window_t>(window->winId())) >
                     StackingIndex(connection, static_cast<xcb_window_t>(m_window->winId())),
                 qPrintable(step + QStringLiteral(": below the main window")));
}

void SessionTest::typedCalculationsStayAnswering() {
    QScrollBar* vertical = list()->verticalScrollBar();
    QScrollBar* horizontal = list()->horizontalScrollBar();
    for (int i = 1; i <= 200; ++i) {
        const QString typed = QString::number(i);
        calculate(typed);
        const QString step = QStringLiteral("calculation %1").arg(i);
        // The scroll bars change around the 13th line; past it, every tenth is enough.
        if (i <= 20 || i % 10 == 0)
            CHECKED(expectIdle(step));
        QCOMPARE(list()->model()->rowCount(), i);
        QCOMPARE(lines().front(), typed + QStringLiteral("=") + typed + QStringLiteral(".00"));
        QCOMPARE(resultEdit()->text(), typed + QStringLiteral(".00"));
        QCOMPARE(QGuiApplication::clipboard()->text(), resultEdit()->text());
        QVERIFY(expressionEdit()->text().isEmpty());
        QVERIFY(expressionEdit()->hasFocus());
        const bool full = i * app::HistoryView::kRowHeight > list()->viewport()->height();
        QVERIFY2(vertical->isVisible() == full, qPrintable(step + QStringLiteral(": vertical bar")));
        QVERIFY2(!horizontal->isVisible(),
                 qPrintable(step + QStringLiteral(": sideways bar for short lines")));
    }
    QVERIFY(vertical->isVisible());
    QCOMPARE(vertical->value(), 0); // the newest line stays in view
    QCOMPARE(lines().last(), QStringLiteral("1=1.00"));
}

void SessionTest::expressionFileOfTenThousandLines() {
    QByteArray text;
    for (int i = 1; i <= 10'000; ++i)
        text += QByteArray::number(i) + "*3\r\n";
    const QString path = m_folder->filePath(QStringLiteral("expressions.txt"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();

    m_answers->expect(ChooseFile(m_seen, QStringLiteral("expressions.txt")));
    m_answers->expect(Acknowledge(m_seen));
    QTest::keyClick(expressionEdit(), Qt::Key_O, Qt::ControlModifier);
    CHECKED(expectModalsDone());
    QCOMPARE(m_seen, (QStringList{QStringLiteral("Velmora - 请选择要打开的算式文件|文本文件(*.txt)"),
                                  QStringLiteral("信息|算式文件已经成功导入！")}));
    QVERIFY(action("computeFileAction")->isEnabled());
    CHECKED(expectIdle(QStringLiteral("imported")));

    m_seen.clear();
    m_answers->expect(Acknowledge(m_seen));
    CHECKED(clickMenu(menu("taskMenu"), action("computeFileAction")));
    QTRY_VERIFY(m_answers->allGiven());
    CHECKED(expectModalsDone());
    QCOMPARE(m_seen, QStringList{QStringLiteral("信息|全部算式已经计算完毕！")});
    CHECKED(expectIdle(QStringLiteral("computed")));
    QCOMPARE(list()->model()->rowCount(), 10'000);
    QCOMPARE(lines().front(), QStringLiteral("10000*3=30000.00"));
    QCOMPARE(lines().last(), QStringLiteral("1*3=3.00"));
    QCOMPARE(resultEdit()->text(), QStringLiteral("30000.00"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("30000.00"));
    QVERIFY(expressionEdit()->text().isEmpty());
    QVERIFY(list()->verticalScrollBar()->isVisible());
    QVERIFY(!list()->horizontalScrollBar()->isVisible());

    // The window goes on answering after the run.
    calculate(QStringLiteral("1+1"));
    CHECKED(expectIdle(QStringLiteral("after the run")));
    QCOMPARE(lines().front(), QStringLiteral("1+1=2.00"));
}

void SessionTest::historyCommandsByMouse() {
    for (const char* typed : {"1", "2", "3", "5*5"})
        calculate(QString::fromLatin1(typed));
    CHECKED(expectIdle(QStringLiteral("four lines")));
    const QStringList four{"5*5=25.00", "3=3.00", "2=2.00", "1=1.00"};
    QCOMPARE(lines(), four);

    // Nothing selected: a double click below the lines and the menu's commands do nothing.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {}, QPoint(20, list()->viewport()->height() - 4));
    CHECKED(expectIdle(QStringLiteral("double click, nothing selected")));
    QCOMPARE(list()->selectedRow(), -1);
    QVERIFY(expressionEdit()->text().isEmpty());
    for (const char* name :
         {"resultToExpressionAction", "expressionToExpressionAction", "deleteLineAction"}) {
        CHECKED(openHistoryMenuByMouse(1));
        QTest::mouseClick(menu("historyMenu"), Qt::LeftButton, {},
                          menu("historyMenu")->actionGeometry(action(name)).center());
        CHECKED(expectIdle(QString::fromLatin1(name) + QStringLiteral(", nothing selected")));
        QCOMPARE(list()->selectedRow(), -1);
        QCOMPARE(lines(), four);
        QVERIFY(expressionEdit()->text().isEmpty());
    }

    // A double click puts the line's result back.
    QTest::mouseDClick(list()->viewport(), Qt::LeftButton, {},
                       list()->visualRect(list()->model()->index(0, 0)).center());
    CHECKED(expectIdle(QStringLiteral("double click on a line")));
    QCOMPARE(list()->selectedRow(), 0);
    QCOMPARE(expressionEdit()->text(), QStringLiteral("25.00"));
    QVERIFY(expressionEdit()->hasFocus());
    QTest::mouseClick(button("clearExpressionButton"), Qt::LeftButton);
    QVERIFY(expressionEdit()->text().isEmpty());

    // A right click on another line keeps the selection: the menu acts on the selected line.
    CHECKED(openHistoryMenuByMouse(2));
    QCOMPARE(list()->selectedRow(), 0);
    QTest::mouseClick(menu("historyMenu"), Qt::LeftButton, {},
                      menu("historyMenu")->actionGeometry(action("expressionToExpressionAction")).center());
    CHECKED(expectIdle(QStringLiteral("expression back")));
    QCOMPARE(expressionEdit()->text(), QStringLiteral("5*5"));
    CHECKED(openHistoryMenuByMouse(3));
    QTest::mouseClick(menu("historyMenu"), Qt::LeftButton, {},
                      menu("historyMenu")->actionGeometry(action("resultToExpressionAction")).center());
    CHECKED(expectIdle(QStringLiteral("result back")));
    QCOMPARE(expressionEdit()->text(), QStringLiteral("5*525.00"));
    QTest::mouseClick(button("clearExpressionButton"), Qt::LeftButton);

    // The sum, by the button and by the menu.
    QTest::mouseClick(button("sumButton"), Qt::LeftButton);
    CHECKED(expectIdle(QStringLiteral("sum button")));
    QCOMPARE(resultEdit()->text(), QStringLiteral("31.00"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("31.00"));
    QGuiApplication::clipboard()->setText(QStringLiteral("other"));
    CHECKED(openHistoryMenuByMouse(0));
    QTest::mouseClick(menu("historyMenu"), Qt::LeftButton, {},
                      menu("historyMenu")->actionGeometry(action("sumHistoryAction")).center());
    CHECKED(expectIdle(QStringLiteral("sum menu")));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("31.00"));
    QCOMPARE(lines(), four);

    // Delete leaves nothing selected, so a second delete does nothing.
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                      list()->visualRect(list()->model()->index(1, 0)).center());
    QCOMPARE(list()->selectedRow(), 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        CHECKED(openHistoryMenuByMouse(1));
        QTest::mouseClick(menu("historyMenu"), Qt::LeftButton, {},
                          menu("historyMenu")->actionGeometry(action("deleteLineAction")).center());
        CHECKED(expectIdle(QStringLiteral("delete %1").arg(attempt + 1)));
        QCOMPARE(lines(), (QStringList{"5*5=25.00", "2=2.00", "1=1.00"}));
        QCOMPARE(list()->selectedRow(), -1);
        QVERIFY(!list()->currentIndex().isValid());
    }

    // Clear, by the menu and by the button.
    CHECKED(openHistoryMenuByMouse(0));
    QTest::mouseClick(menu("historyMenu"), Qt::LeftButton, {},
                      menu("historyMenu")->actionGeometry(action("clearHistoryAction")).center());
    CHECKED(expectIdle(QStringLiteral("clear menu")));
    QVERIFY(lines().isEmpty());
    QCOMPARE(resultEdit()->text(), QStringLiteral("31.00"));
    QVERIFY(!button("sumButton")->isEnabled() && !button("clearHistoryButton")->isEnabled());
    calculate(QStringLiteral("7"));
    QTest::mouseClick(button("clearHistoryButton"), Qt::LeftButton);
    CHECKED(expectIdle(QStringLiteral("clear button")));
    QVERIFY(lines().isEmpty());
    QVERIFY(!action("exportAction")->isEnabled());
}

void SessionTest::historyCommandsByKeyboard() {
    for (const char* typed : {"1", "2", "3"})
        calculate(QString::fromLatin1(typed));
    const QStringList three{"3=3.00", "2=2.00", "1=1.00"};

    // Nothing selected: the menu's line commands do nothing.
    for (Qt::Key key : {Qt::Key_R, Qt::Key_C, Qt::Key_E}) {
        CHECKED(focusHistoryByKeyboard());
        CHECKED(openHistoryMenuByKeyboard());
        QTest::keyClick(menu("historyMenu"), key);
        CHECKED(expectIdle(QStringLiteral("key %1, nothing selected").arg(QKeySequence(key).toString())));
        QCOMPARE(lines(), three);
        QVERIFY(expressionEdit()->text().isEmpty());
    }

    // The arrow keys choose a line; the menu's commands act on it.
    CHECKED(focusHistoryByKeyboard());
    QTest::keyClick(list(), Qt::Key_Home);
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(list()->selectedRow(), 1);
    CHECKED(openHistoryMenuByKeyboard());
    QTest::keyClick(menu("historyMenu"), Qt::Key_R);
    CHECKED(expectIdle(QStringLiteral("result back")));
    QCOMPARE(expressionEdit()->text(), QStringLiteral("2.00"));
    QVERIFY(expressionEdit()->hasFocus());
    QTest::keyClick(expressionEdit(), Qt::Key_Plus);
    CHECKED(focusHistoryByKeyboard());
    CHECKED(openHistoryMenuByKeyboard());
    QTest::keyClick(menu("historyMenu"), Qt::Key_C);
    CHECKED(expectIdle(QStringLiteral("expression back")));
    QCOMPARE(expressionEdit()->text(), QStringLiteral("2.00+2"));
    QTest::keyClick(expressionEdit(), Qt::Key_Return);
    CHECKED(expectIdle(QStringLiteral("calculated")));
    QCOMPARE(lines().front(), QStringLiteral("2.00+2=4.00"));

    CHECKED(focusHistoryByKeyboard());
    CHECKED(openHistoryMenuByKeyboard());
    QTest::keyClick(menu("historyMenu"), Qt::Key_A);
    CHECKED(expectIdle(QStringLiteral("sum")));
    QCOMPARE(resultEdit()->text(), QStringLiteral("10.00"));

    // Delete the chosen line; the next one does not become chosen.
    const QStringList four{"2.00+2=4.00", "3=3.00", "2=2.00", "1=1.00"};
    QCOMPARE(lines(), four);
    CHECKED(focusHistoryByKeyboard());
    QTest::keyClick(list(), Qt::Key_Home);
    QTest::keyClick(list(), Qt::Key_Down);
    QCOMPARE(list()->selectedRow(), 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        CHECKED(openHistoryMenuByKeyboard());
        QTest::keyClick(menu("historyMenu"), Qt::Key_E);
        CHECKED(expectIdle(QStringLiteral("delete %1").arg(attempt + 1)));
        QCOMPARE(lines(), (QStringList{"2.00+2=4.00", "2=2.00", "1=1.00"}));
        QCOMPARE(list()->selectedRow(), -1);
    }

    CHECKED(openHistoryMenuByKeyboard());
    QTest::keyClick(menu("historyMenu"), Qt::Key_L);
    CHECKED(expectIdle(QStringLiteral("clear")));
    QVERIFY(lines().isEmpty());
    QVERIFY(!action("deleteLineAction")->isEnabled());
}

void SessionTest::precisionBox() {
    calculate(QStringLiteral("1/3"));
    QCOMPARE(resultEdit()->text(), QStringLiteral("0.33"));
    auto* box = child<app::PrecisionBox>("precisionBox");
    QTest::mouseClick(box, Qt::LeftButton);
    QTRY_VERIFY(box->hasFocus());

    struct Step {
        const char* what;
        std::function<void()> act;
        const char* boxText;
        const char* result;
    };
    QLineEdit* boxEdit = box->findChild<QLineEdit*>();
    const Step steps[] = {
        {"typed 4",
         [&] {
             QTest::keyClick(boxEdit, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(boxEdit, "4");
         },
         "4", "0.3333"},
        {"up arrow", [&] { QTest::keyClick(boxEdit, Qt::Key_Up); }, "5", "0.33333"},
        {"letter dropped", [&] { QTest::keyClicks(boxEdit, "x"); }, "5", "0.33333"},
        {"Enter dropped", [&] { QTest::keyClick(boxEdit, Qt::Key_Return); }, "5", "0.33333"},
        {"typed 12 stands",
         [&] {
             QTest::keyClick(boxEdit, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(boxEdit, "12");
         },
         "12", "0.333333333333"},
        {"leaving pulls it to 10", [&] { QTest::keyClick(boxEdit, Qt::Key_Tab); }, "10", "0.3333333333"},
    };
    for (const Step& step : steps) {
        step.act();
        CHECKED(expectIdle(QString::fromLatin1(step.what)));
        QCOMPARE(boxEdit->text(), QString::fromLatin1(step.boxText));
        QCOMPARE(resultEdit()->text(), QString::fromLatin1(step.result));
    }
    QTest::mouseClick(expressionEdit(), Qt::LeftButton);
    calculate(QStringLiteral("2/3"));
    CHECKED(expectIdle(QStringLiteral("calculated at 10")));
    QCOMPARE(lines().front(), QStringLiteral("2/3=0.6666666667"));
}

void SessionTest::toolWindowsWithAlwaysOnTop() {
    calculate(QStringLiteral("12.5"));
    auto* converter = m_window->findChild<QDialog*>(QStringLiteral("baseConverterWindow"));
    QAction* onTop = action("alwaysOnTopAction");
    const WId mainWindow = m_window->winId();

    CHECKED(clickMenu(menu("toolsMenu"), action("baseConverterAction")));
    converter = converter ? converter : m_window->findChild<QDialog*>(QStringLiteral("baseConverterWindow"));
    QVERIFY(converter != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(converter));
    CHECKED(expectIdle(QStringLiteral("converter open")));
    CHECKED(expectStackedAboveMain(converter, QStringLiteral("converter open")));

    for (const bool on : {true, false, true}) {
        CHECKED(clickMenu(menu("taskMenu"), onTop));
        const QString step = on ? QStringLiteral("always on top on") : QStringLiteral("always on top off");
        CHECKED(expectIdle(step));
        QCOMPARE(onTop->isChecked(), on);
        QCOMPARE(m_window->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), on);
        QCOMPARE(m_window->winId(), mainWindow); // the native window stays; nothing re-created
        QVERIFY(m_window->isVisible());
        CHECKED(expectStackedAboveMain(converter, step));
        // A click on the main window does not hide the converter either.
        QTest::mouseClick(expressionEdit(), Qt::LeftButton);
        CHECKED(expectIdle(step + QStringLiteral(", click on the main window")));
        CHECKED(expectStackedAboveMain(converter, step + QStringLiteral(", click on the main window")));
    }
    QTest::keyClick(converter, Qt::Key_Escape);
    QTRY_VERIFY(!converter->isVisible());
    CHECKED(expectIdle(QStringLiteral("converter closed")));

    // The modal tools, with the main window on top.
    m_answers->expect([this](QWidget* modal) {
        m_seen.append(modal->windowTitle());
        auto* index = modal->findChild<QLineEdit*>(QStringLiteral("indexEdit"));
        QTest::keyClicks(index, QStringLiteral("3"));
        QTest::keyClick(index, Qt::Key_Tab);
        QTest::keyClicks(modal->findChild<QLineEdit*>(QStringLiteral("radicandEdit")), QStringLiteral("8"));
        QTest::keyClick(modal->findChild<QLineEdit*>(QStringLiteral("radicandEdit")), Qt::Key_Return);
    });
    QTest::mouseClick(button("rootButton"), Qt::LeftButton);
    CHECKED(expectModalsDone());
    CHECKED(expectIdle(QStringLiteral("root dialog")));
    QVERIFY(!expressionEdit()->text().isEmpty());
    QTest::keyClick(expressionEdit(), Qt::Key_Return);
    QCOMPARE(resultEdit()->text(), QStringLiteral("2.00"));

    m_answers->expect([this](QWidget* modal) {
        m_seen.append(modal->windowTitle() + u'|' +
                      modal->findChild<QLineEdit*>(QStringLiteral("groupedEdit"))->text());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::mouseClick(button("wordingButton"), Qt::LeftButton);
    CHECKED(expectModalsDone());
    CHECKED(expectIdle(QStringLiteral("wording window")));

    m_answers->expect([this](QWidget* modal) {
        m_seen.append(modal->windowTitle());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    CHECKED(clickMenu(menu("helpMenu"), action("aboutAction")));
    QTRY_VERIFY(m_answers->allGiven());
    CHECKED(expectModalsDone());
    CHECKED(expectIdle(QStringLiteral("about box")));
    QCOMPARE(m_seen, (QStringList{QStringLiteral("开方快捷输入"), QStringLiteral("结果转换工具|2.00"),
                                  QStringLiteral("关于 Velmora")}));

    CHECKED(clickMenu(menu("taskMenu"), onTop));
    CHECKED(expectIdle(QStringLiteral("always on top off at the end")));
    QVERIFY(!onTop->isChecked());
    CHECKED(clickMenu(menu("toolsMenu"), action("baseConverterAction")));
    CHECKED(expectIdle(QStringLiteral("converter again")));
    CHECKED(expectStackedAboveMain(converter, QStringLiteral("converter again")));
}

void SessionTest::wordingShowsTheStartOfLongTexts() {
    auto* box = child<app::PrecisionBox>("precisionBox");
    box->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(box->findChild<QLineEdit*>(), QStringLiteral("0"));
    QTest::mouseClick(expressionEdit(), Qt::LeftButton);
    calculate(QStringLiteral("1234567890123456"));
    QCOMPARE(resultEdit()->text(), QStringLiteral("1234567890123456"));

    QStringList starts;
    m_answers->expect([&starts](QWidget* modal) {
        for (const char* name : {"chineseEdit", "financialEdit", "groupedEdit"}) {
            const auto* edit = modal->findChild<QLineEdit*>(QString::fromLatin1(name));
            // The caret at the front and the first character at the left edge of the box.
            starts.append(QStringLiteral("%1 %2 %3")
                              .arg(QString::fromLatin1(name))
                              .arg(edit->cursorPosition())
                              .arg(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() <
                                           edit->fontMetrics().averageCharWidth()
                                       ? QStringLiteral("true")
                                       : QStringLiteral("false")));
        }
        const auto* chinese = modal->findChild<QLineEdit*>(QStringLiteral("chineseEdit"));
        starts.append(chinese->fontMetrics().horizontalAdvance(chinese->text()) > chinese->width()
                          ? QStringLiteral("longer than the box")
                          : QStringLiteral("fits the box"));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::mouseClick(button("wordingButton"), Qt::LeftButton);
    CHECKED(expectModalsDone());
    CHECKED(expectIdle(QStringLiteral("wording window")));
    QCOMPARE(starts, (QStringList{"chineseEdit 0 true", "financialEdit 0 true", "groupedEdit 0 true",
                                  "longer than the box"}));
}

void SessionTest::exportAsksOnceBeforeReplacing_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("without .txt") << QStringLiteral("结果");
    QTest::newRow("with .txt") << QStringLiteral("结果.txt");
}

void SessionTest::exportAsksOnceBeforeReplacing() {
    QFETCH(QString, typed);
    calculate(QStringLiteral("1"));
    const QString written = m_folder->filePath(QStringLiteral("结果.txt"));
    QFile old(written);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    const QString question = QStringLiteral("注意|文件“结果.txt”已存在，要替换它吗？");
    const QString dialog = QStringLiteral("Velmora - 请输入要保存的文件名|文本文件(*.txt)");
    auto contents = [&written] {
        QFile file(written);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };

    // 否 goes back to the dialog with the typed name selected; a cancel there ends the export.
    QString offered;
    m_answers->expect(ChooseFile(m_seen, typed));
    m_answers->expect(Press(m_seen, QStringLiteral("否")));
    m_answers->expect([this, &offered](QWidget* modal) {
        m_seen.append(modal->windowTitle());
        if (auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            offered = name->text() + u'|' + name->selectedText();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QTest::keyClick(expressionEdit(), Qt::Key_S, Qt::ControlModifier);
    CHECKED(expectModalsDone());
    CHECKED(expectIdle(QStringLiteral("refused")));
    QCOMPARE(m_seen, (QStringList{dialog, question, QStringLiteral("Velmora - 请输入要保存的文件名")}));
    QCOMPARE(offered, typed + u'|' + typed);
    QCOMPARE(contents(), QByteArray("old"));

    // Esc on the question is 否: back to the dialog, and a second name is saved.
    m_seen.clear();
    CHECKED(activateMainWindow());
    m_answers->expect(ChooseFile(m_seen, typed));
    m_answers->expect([this](QWidget* modal) {
        m_seen.append(Describe(modal));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    m_answers->expect(ChooseFile(m_seen, QStringLiteral("其它.txt")));
    m_answers->expect(Acknowledge(m_seen));
    QTest::keyClick(expressionEdit(), Qt::Key_S, Qt::ControlModifier);
    CHECKED(expectModalsDone());
    CHECKED(expectIdle(QStringLiteral("escaped")));
    QCOMPARE(m_seen,
             (QStringList{dialog, question, dialog, QStringLiteral("信息|保存计算结果文件成功！")}));
    QCOMPARE(contents(), QByteArray("old"));
    QFile other(m_folder->filePath(QStringLiteral("其它.txt")));
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(other.readAll(), QByteArray("1=1.00\r\n"));

    m_seen.clear();
    CHECKED(activateMainWindow());
    m_answers->expect(ChooseFile(m_seen, typed));
    m_answers->expect(Press(m_seen, QStringLiteral("是")));
    m_answers->expect(Acknowledge(m_seen));
    QTest::keyClick(expressionEdit(), Qt::Key_S, Qt::ControlModifier);
    CHECKED(expectModalsDone());
    CHECKED(expectIdle(QStringLiteral("replaced")));
    QCOMPARE(m_seen, (QStringList{dialog, question, QStringLiteral("信息|保存计算结果文件成功！")}));
    QCOMPARE(contents(), QByteArray("1=1.00\r\n"));
}

void SessionTest::errorBoxKeepsItsCaption() {
    int width = 0;
    int needed = 0;
    m_answers->expect([&](QWidget* modal) {
        m_seen.append(Describe(modal));
        width = modal->width();
        needed = ui::MinimumMessageBoxWidth(modal->font(), modal->windowTitle());
        QTest::keyClick(modal, Qt::Key_Return);
    });
    m_window->errorReporter().report(QStringLiteral("File not found"));
    CHECKED(expectModalsDone());
    CHECKED(expectIdle(QStringLiteral("error box")));
    QCOMPARE(m_seen, QStringList{QStringLiteral("Velmora|File not found.")});
    QVERIFY2(width >= needed,
             qPrintable(QStringLiteral("%1 px wide, the caption needs %2").arg(width).arg(needed)));
}

// A pasted column of 100,000 terms, its expression put back from the history, and the box with
// the focus: the caret must not lay the 450,000 characters out again twice a second. Over a
// quiet second and a half (three blinks of a blinking caret, each about a tenth of a second
// of CPU here) the process stays under a tenth of a second, and a short text blinks again.
void SessionTest::longPastedExpressionSitsIdle() {
    QString sum = QStringLiteral("1.25");
    for (int i = 1; i < 100000; ++i)
        sum += i % 2 ? QStringLiteral("+3.5") : QStringLiteral("+0.75");
    const int blinking = QGuiApplication::styleHints()->cursorFlashTime();
    QVERIFY(blinking > 0);
    QGuiApplication::clipboard()->setText(sum);
    QTest::keyClick(expressionEdit(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(expressionEdit()->text().size(), sum.size());
    CHECKED(expectIdle(QStringLiteral("pasted")));
    constexpr qint64 kQuietCpuMicroseconds = 100'000;
    qint64 cpu = cpuOver(1500);
    QVERIFY2(cpu < kQuietCpuMicroseconds, qPrintable(QStringLiteral("pasted: %1 µs CPU in 1.5 s").arg(cpu)));
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);

    QTest::keyClick(expressionEdit(), Qt::Key_Return);
    CHECKED(expectIdle(QStringLiteral("calculated")));
    QCOMPARE(resultEdit()->text(), QStringLiteral("212500.50"));
    QVERIFY(expressionEdit()->text().isEmpty());
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), blinking);

    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, visiblePoint(0));
    QCOMPARE(list()->selectedRow(), 0);
    CHECKED(openHistoryMenuByMouse(0));
    QTest::mouseClick(menu("historyMenu"), Qt::LeftButton, {},
                      menu("historyMenu")->actionGeometry(action("expressionToExpressionAction")).center());
    CHECKED(expectIdle(QStringLiteral("expression back")));
    QCOMPARE(expressionEdit()->text(), sum);
    QVERIFY(expressionEdit()->hasFocus());
    cpu = cpuOver(1500);
    QVERIFY2(cpu < kQuietCpuMicroseconds,
             qPrintable(QStringLiteral("expression back: %1 µs CPU in 1.5 s").arg(cpu)));

    // The focus elsewhere, or a short text, and the caret blinks as before.
    QTest::keyClick(expressionEdit(), Qt::Key_Tab);
    QVERIFY(!expressionEdit()->hasFocus());
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), blinking);
    QTest::mouseClick(expressionEdit(), Qt::LeftButton);
    QTRY_VERIFY(expressionEdit()->hasFocus());
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
    QTest::keyClick(expressionEdit(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(expressionEdit(), QStringLiteral("1+1"));
    QCOMPARE(expressionEdit()->text(), QStringLiteral("1+1"));
    QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), blinking);
    CHECKED(expectIdle(QStringLiteral("short again")));
}

int main(int argc, char** argv) {
    // Qt's own file dialog, not a desktop's: the sessions drive its widgets.
    qunsetenv("QT_QPA_PLATFORMTHEME");
    qunsetenv("XDG_CURRENT_DESKTOP");
    app::Application application(argc, argv);
    SessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "session_test.moc"
