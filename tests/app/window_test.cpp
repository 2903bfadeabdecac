// The main window driven as a user drives it: calculations, enabling, the precision box, the
// editing aids, the history commands, the tool windows and the always-on-top switch.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "about/links.h"
#include "app/history.h"
#include "app/textconv.h"
#include "eval/evaluator.h"
#include "harness.h"

namespace {

// Written as caption, a bar, then text, the form in which messages.texts() is compared, so one
// string pins both the caption and the wording of a shown message.
const QString kFailed = QStringLiteral("注意|算式不符合要求，请检查算式！");

// Builds the caption|text form from the evaluator's own UTF-16 constants, so an expectation
// follows the constant when its wording changes.
QString Notice(std::u16string_view caption, std::u16string_view text) {
    return app::toUi(caption) + u'|' + app::toUi(text);
}

} // namespace

// Qt Test runs the private slots one after another; a slot ending in _data fills a table, and the
// slot named without that ending runs once per row. Each test makes its own Harness, so window,
// history and fake desktop start afresh, but the application font and the real clipboard belong to
// the process and outlive a test.
class WindowTest : public QObject {
    Q_OBJECT
  private slots:
    void calculation_data();
    void calculation();
    void newestLineFirst();
    void failureKeepsStateAndCommands();
    void formattingFailureStillStoresValue();
    void calculateActionActsAsEnter();
    void enterInEmptyExpressionDoesNothing();
    void initialStates();
    void enablingFollowsHistoryAndExpression();
    void clearButtonEmptiesExpression();
    void tabIntoExpressionKeepsCaret();
    void menuShortcutsAndDefaults();

    void precisionTyping_data();
    void precisionTyping();
    void precisionEnterIsDropped();
    void precisionStepping_data();
    void precisionStepping();
    void precisionOutOfRangeStandsUntilFocusLeaves();
    void precisionChangeReformatsLastResult_data();
    void precisionChangeReformatsLastResult();
    void negativePrecisionGoesToErrorHandler();
    void precisionChangeWithEmptyHistoryChangesNothing();

    void insertButtonsAppendAtTheEnd();
    void functionListAppendsAndResets();
    void toolWindowsAndHelpMenu();
    void toolWindowsMadeOnceOnFirstUse();

    void doubleClickAppendsResult();
    void commandsWithoutSelectionDoNothing();
    void rightClickKeepsSelection();
    void expressionToExpressionAppendsAsTyped();
    void sumAddsShownResults();
    void sumUsesPrecisionInForce();
    void sumOverflowIsReported();
    void precisionChangeAfterSumShowsLastResult();
    void deleteLines();
    void clearKeepsResult();
    void horizontalExtent();
    void lineWidthFollowsApplicationFont();
    void longLineDrawnOnlyWhereItShows();

    void alwaysOnTopToggles();

    void screenReaderNamesAreWhatIsRead();
    void historyLineNotFocusedOnceFocusLeaves();
    void deleteKeyDeletesSelectedLine();
    void precisionStandsWhileMenuOpen_data();
    void precisionStandsWhileMenuOpen();
    void pasteKeepsFirstLine_data();
    void pasteKeepsFirstLine();
    void everyPasteRouteCleans();
    void expressionBoxAsksForLatinInput();
    void exportRefusedReplaceGoesBackToDialog();
};

// Each row is one expression entered at one precision, with everything the window should show
// afterwards. Rows that fail have an empty result and no lines, and the expression stays in the
// box for correction; rows that succeed empty the box.
void WindowTest::calculation_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("precision");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expressionAfter");
    QTest::addColumn<QStringList>("messages");

    // The trailing sign is cut before evaluating and the history line is joined again from
    // expression, sign and result: "1+2=" becomes "1+2", then "1+2=3.00" rather than "1+2==3.00".
    QTest::newRow("trailing equals dropped") << "1+2="
                                             << "2"
                                             << "3.00" << QStringList{"1+2=3.00"} << "" << QStringList{};
    // Only the last sign goes: "1+2==" becomes "1+2=", which does not evaluate, and the box is
    // left with this shortened form, not with what was typed.
    QTest::newRow("only one equals dropped") << "1+2=="
                                             << "2"
                                             << "" << QStringList{} << "1+2=" << QStringList{kFailed};
    // Cutting the sign leaves nothing to evaluate, yet the failure is reported. The silent case,
    // in enterInEmptyExpressionDoesNothing, applies only to a box that was empty before the cut.
    QTest::newRow("equals alone") << "="
                                  << "2"
                                  << "" << QStringList{} << "" << QStringList{kFailed};
    // The sign is calculated as multiplication, but the line keeps the expression as the user
    // wrote it, which expressionToExpressionAppendsAsTyped relies on.
    QTest::newRow("full-width sign kept in history")
        << QStringLiteral("3×4") << "2"
        << "12.00" << QStringList{QStringLiteral("3×4=12.00")} << "" << QStringList{};
    // A bracket error has its own text, and the general failure message must not follow it, so the
    // list holds exactly one entry.
    QTest::newRow("unbalanced brackets: their message only")
        << "(1+2"
        << "2"
        << "" << QStringList{} << "(1+2"
        << QStringList{Notice(eval::kCaptionNotice, eval::kRoundBracketsMessage)};
    QTest::newRow("precision 0 has no point") << "2*3"
                                              << "0"
                                              << "6" << QStringList{"2*3=6"} << "" << QStringList{};
    // Dividing by zero is a notice and not a failure: the value counts as 0, the line is added and
    // the expression box is emptied as after any good calculation.
    QTest::newRow("division by zero: notice, then the line")
        << "1/0"
        << "2"
        << "0.00" << QStringList{"1/0=0.00"} << ""
        << QStringList{Notice(eval::kCaptionNotice, eval::kDivisionByZeroNotice)};
    // Another notice that goes on with 0. Its caption differs from the one for division by zero,
    // yet the icon is still the warning checked for every row.
    QTest::newRow("factorial notice")
        << "21!"
        << "2"
        << "0.00" << QStringList{"21!=0.00"} << ""
        << QStringList{Notice(eval::kCaptionError, eval::kFactorialTooLargeNotice)};
    // Unlike the two notices above, this one stops the calculation: the general message appears,
    // no line is added and the expression stays.
    QTest::newRow("log of zero fails") << "log10,0"
                                       << "2"
                                       << "" << QStringList{} << "log10,0" << QStringList{kFailed};
    // Twelve is more than the 10 the precision box allows once focus leaves it, but until then the
    // number in the box is used as it stands.
    QTest::newRow("12 decimals while typed")
        << "1/3"
        << "12"
        << "0.333333333333" << QStringList{"1/3=0.333333333333"} << "" << QStringList{};
}

// Enters one expression in a new window and compares every visible effect, so a row that should
// fail also shows that nothing else was touched.
void WindowTest::calculation() {
    QFETCH(QString, typed);
    QFETCH(QString, precision);
    QFETCH(QString, result);
    QFETCH(QStringList, lines);
    QFETCH(QString, expressionAfter);
    QFETCH(QStringList, messages);
    Harness window;
    window.setPrecision(precision);

    window.calculate(typed);

    QCOMPARE(window.desktop.messages.texts(), messages);
    // Whatever its caption, a message raised by a calculation belongs to the main window and
    // carries the warning icon. Errors outside a calculation look different, see
    // negativePrecisionGoesToErrorHandler.
    for (const fakes::Message& message : window.desktop.messages.shown) {
        QCOMPARE(message.owner, window.form.get());
        QCOMPARE(message.icon, ui::MessageIcon::Warning);
    }
    QCOMPARE(window.resultEdit()->text(), result);
    QCOMPARE(window.lines(), lines);
    QCOMPARE(window.expressionEdit()->text(), expressionAfter);
    // A good result is also copied to the clipboard. In failing rows the expected result is empty,
    // so the same comparison demands that nothing was copied.
    QCOMPARE(window.desktop.clipboard.text, result);
    QCOMPARE(window.button("wordingButton")->isEnabled(), !lines.isEmpty());
    // Only after a success is the result left selected in its box and given out by resultText().
    if (!lines.isEmpty()) {
        QCOMPARE(window.resultEdit()->selectedText(), result);
        QCOMPARE(window.form->resultText(), result);
    }
}

// New lines go in at row 0. Other tests count on this when they pick rows: after "1" then "2", row
// 0 is "2=2.00" and row 1 is "1=1.00". The last result is that of the newest calculation.
void WindowTest::newestLineFirst() {
    Harness window;
    window.calculate("1");
    window.calculate("2");
    QCOMPARE(window.lines(), (QStringList{"2=2.00", "1=1.00"}));
    QCOMPARE(window.form->lastResult(), 2.0);
}

void WindowTest::failureKeepsStateAndCommands() {
    Harness window;
    window.calculate("5");
    // The first calculation wrote to the clipboard; with the counter back at 0, the zero expected
    // below proves that the failed one wrote nothing, not even the old result again.
    window.desktop.clipboard.writes = 0;
    window.calculate("1+a");
    QCOMPARE(window.desktop.messages.texts(), QStringList{kFailed});
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("1+a"));
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("5.00"));
    QCOMPARE(window.lines(), QStringList{"5=5.00"});
    QCOMPARE(window.form->lastResult(), 5.0);
    QCOMPARE(window.desktop.clipboard.writes, 0);
    // The failed expression is still in the box, so the commands that work on it have to stay
    // available.
    QVERIFY(window.action("calculateAction")->isEnabled());
    QVERIFY(window.button("clearExpressionButton")->isEnabled());
}

// A calculation stores its value before formatting it. If formatting fails, the general message is
// shown and neither line nor result text changes, but the new value is already the last result.
void WindowTest::formattingFailureStillStoresValue() {
    Harness window;
    window.calculate("1");
    // With a line in the history, a change of precision reformats the last result at once, and a
    // negative one reports an error. That message is cleared so that only the one from the
    // calculation of 7 is counted.
    window.setPrecision("-2");
    window.desktop.messages.shown.clear();
    window.calculate("7");
    QCOMPARE(window.desktop.messages.texts(), QStringList{kFailed});
    QCOMPARE(window.lines(), QStringList{"1=1.00"});
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("7"));
    // The line for 1 is still in the history, which reformatting needs. The box now shows 7.0 and
    // not 1.0.
    window.setPrecision("1");
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("7.0")); // the value got as far as lastResult
}

// The menu command takes the same path as Enter: the trailing sign is cut, the line added, the box
// emptied and the result copied. Triggering a disabled action does nothing in Qt, so this also
// needs setText to have enabled it.
void WindowTest::calculateActionActsAsEnter() {
    Harness window;
    window.expressionEdit()->setText("1+2=");
    window.action("calculateAction")->trigger();
    QCOMPARE(window.lines(), QStringList{"1+2=3.00"});
    QCOMPARE(window.expressionEdit()->text(), QString());
    QCOMPARE(window.desktop.clipboard.text, QStringLiteral("3.00"));
}

// Return and the keypad's Enter are different keys in Qt, so both are pressed.
void WindowTest::enterInEmptyExpressionDoesNothing() {
    Harness window;
    QTest::keyClick(window.expressionEdit(), Qt::Key_Return);
    QTest::keyClick(window.expressionEdit(), Qt::Key_Enter);
    QVERIFY(window.desktop.messages.shown.isEmpty());
    QVERIFY(window.lines().isEmpty());
    QCOMPARE(window.desktop.clipboard.writes, 0);
}

// States of a new window: whatever works without an expression or a history line is enabled, and
// commands that need one wait for it. enablingFollowsHistoryAndExpression covers how they change
// later.
void WindowTest::initialStates() {
    Harness window;
    const char* enabled[] = {"importAction",        "alwaysOnTopAction", "exitAction",
                             "baseConverterAction", "helpTopicsAction",  "checkUpdatesAction",
                             "homePageAction",      "forumAction",       "aboutAction"};
    const char* disabled[] = {"calculateAction",
                              "computeFileAction",
                              "exportAction",
                              "resultToExpressionAction",
                              "expressionToExpressionAction",
                              "sumHistoryAction",
                              "deleteLineAction",
                              "clearHistoryAction"};
    for (const char* name : enabled)
        QVERIFY2(window.action(name)->isEnabled(), name);
    for (const char* name : disabled)
        QVERIFY2(!window.action(name)->isEnabled(), name);
    for (const char* name : {"clearExpressionButton", "wordingButton", "clearHistoryButton", "sumButton"})
        QVERIFY2(!window.button(name)->isEnabled(), name);
    for (const char* name : {"openBraceButton", "closeParenButton", "logButton", "lnButton", "rootButton"})
        QVERIFY2(window.button(name)->isEnabled(), name);
    QVERIFY(!window.action("alwaysOnTopAction")->isChecked());
    QCOMPARE(window.child<QComboBox>("functionList")->currentIndex(), 0);
    QCOMPARE(window.precisionBox()->text(), QStringLiteral("2"));
    QCOMPARE(window.form->windowTitle(), QStringLiteral("Velmora V1.5"));
    QCOMPARE(window.form->centralWidget()->size(), QSize(569, 369));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    QCOMPARE(window.form->minimumSize(), window.form->maximumSize());
}

// Two sets of commands follow two conditions: calculate and clear follow whether the expression
// box has text, the history commands follow whether there are lines. Neither set may be moved by
// the other's condition.
void WindowTest::enablingFollowsHistoryAndExpression() {
    Harness window;
    const char* history[] = {"exportAction",     "resultToExpressionAction", "expressionToExpressionAction",
                             "sumHistoryAction", "clearHistoryAction",       "deleteLineAction"};
    QTest::keyClicks(window.expressionEdit(), "4");
    QVERIFY(window.action("calculateAction")->isEnabled());
    QVERIFY(window.button("clearExpressionButton")->isEnabled());
    QTest::keyClick(window.expressionEdit(), Qt::Key_Backspace);
    QVERIFY(!window.action("calculateAction")->isEnabled());
    QVERIFY(!window.button("clearExpressionButton")->isEnabled());

    // A success empties the expression box as it adds a line, so the first set goes off just as
    // the second comes on.
    window.calculate("4");
    for (const char* name : history)
        QVERIFY2(window.action(name)->isEnabled(), name);
    QVERIFY(window.button("clearHistoryButton")->isEnabled());
    QVERIFY(window.button("sumButton")->isEnabled());
    QVERIFY(window.button("wordingButton")->isEnabled());
    QVERIFY(!window.action("calculateAction")->isEnabled()); // the expression box was emptied by the program
    QVERIFY(!window.button("clearExpressionButton")->isEnabled());

    window.button("clearHistoryButton")->click();
    for (const char* name : history)
        QVERIFY2(!window.action(name)->isEnabled(), name);
    QVERIFY(!window.button("clearHistoryButton")->isEnabled());
    QVERIFY(!window.button("sumButton")->isEnabled());
    // Clearing the history leaves the result in its box, so the button that works on the result
    // stays enabled.
    QVERIFY(window.button("wordingButton")->isEnabled());
}

void WindowTest::clearButtonEmptiesExpression() {
    Harness window;
    // A widget reports focus only while its window is active, so the window must be active before
    // any hasFocus() check means something.
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    window.expressionEdit()->setText("1+");
    // The focus is put elsewhere first; click() from code does not move it, so finding it in the
    // expression box shows that the clear command put it there.
    window.button("openBraceButton")->setFocus();
    window.button("clearExpressionButton")->click();
    QCOMPARE(window.expressionEdit()->text(), QString());
    QVERIFY(window.expressionEdit()->hasFocus());
    QVERIFY(!window.button("clearExpressionButton")->isEnabled());
    QVERIFY(!window.action("calculateAction")->isEnabled());
}

// By default a QLineEdit selects its whole text when focus arrives by Tab or Backtab, and the next
// key would then replace the expression. Here the caret has to stay where it was, between "12" and
// "+3", with nothing selected.
void WindowTest::tabIntoExpressionKeepsCaret() {
    Harness window;
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    window.expressionEdit()->setText("12+3");
    window.expressionEdit()->setCursorPosition(2);
    window.button("clearExpressionButton")->setFocus();
    // Backtab from the clear button also fixes the tab order: the expression box has to come
    // directly before it.
    QTest::keyClick(window.button("clearExpressionButton"), Qt::Key_Backtab);
    QVERIFY(window.expressionEdit()->hasFocus());
    QVERIFY(!window.expressionEdit()->hasSelectedText());
    QCOMPARE(window.expressionEdit()->cursorPosition(), 2);
}

void WindowTest::menuShortcutsAndDefaults() {
    Harness window;
    QCOMPARE(window.action("importAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(window.action("exportAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    QCOMPARE(window.action("helpTopicsAction")->shortcut(), QKeySequence(Qt::Key_F1));
    QCOMPARE(window.child<QMenu>("taskMenu")->defaultAction(), window.action("calculateAction"));
    QCOMPARE(window.child<QMenu>("historyMenu")->defaultAction(), window.action("resultToExpressionAction"));
    // How a default action looks is left to the menu's style, so the bold font is checked on the
    // actions themselves.
    QVERIFY(window.action("calculateAction")->font().bold());
    QVERIFY(window.action("resultToExpressionAction")->font().bold());
}

void WindowTest::precisionTyping_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letters dropped") << "a7b"
                                     << "7";
    QTest::newRow("two characters at most") << "123"
                                            << "12";
    // The filter looks at single characters and not at the number they form, so text that cannot
    // be read as a number may stand in the box; precisionChangeReformatsLastResult_data has what
    // such text counts as.
    QTest::newRow("sign and point allowed") << "-."
                                            << "-.";
    QTest::newRow("space dropped") << " 5"
                                   << "5";
}

void WindowTest::precisionTyping() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Harness window;
    // The box starts with "2" and takes two characters at most, so without emptying it the typed
    // keys would partly be refused.
    window.precisionBox()->setText("");
    QTest::keyClicks(window.precisionBox(), typed);
    QCOMPARE(window.precisionBox()->text(), shown);
}

// Return in the precision box neither adds a character nor starts a calculation. The result
// already reads 1.000 because the typed 3 took effect by itself.
void WindowTest::precisionEnterIsDropped() {
    Harness window;
    window.calculate("1");
    window.precisionBox()->setText("");
    QTest::keyClicks(window.precisionBox(), "3");
    QTest::keyClick(window.precisionBox(), Qt::Key_Return);
    QCOMPARE(window.precisionBox()->text(), QStringLiteral("3"));
    QCOMPARE(window.lines(), QStringList{"1=1.00"});
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("1.000"));
}

// The arrow keys move within 0 to 10, though typing may go beyond. The new value is brought into
// range after the step: from 15, Down gives 14 and then 10. Text that is no number counts as 0, so
// Up from "-" gives 1.
void WindowTest::precisionStepping_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("shown");
    QTest::newRow("up") << "2" << int(Qt::Key_Up) << "3";
    QTest::newRow("down") << "2" << int(Qt::Key_Down) << "1";
    QTest::newRow("up stops at 10") << "10" << int(Qt::Key_Up) << "10";
    QTest::newRow("down stops at 0") << "0" << int(Qt::Key_Down) << "0";
    QTest::newRow("from 15 into range") << "15" << int(Qt::Key_Down) << "10";
    QTest::newRow("unreadable counts as 0") << "-" << int(Qt::Key_Up) << "1";
}

void WindowTest::precisionStepping() {
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(QString, shown);
    Harness window;
    window.precisionBox()->setText(start);
    QTest::keyClick(window.precisionBox(), Qt::Key(key));
    QCOMPARE(window.precisionBox()->text(), shown);
}

// A value outside 0 to 10 is used as typed while the box has the focus and is brought to the
// nearer limit when the focus leaves; the result follows both times.
void WindowTest::precisionOutOfRangeStandsUntilFocusLeaves() {
    Harness window;
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    window.calculate("1/3");
    window.precisionBox()->setFocus();
    window.precisionBox()->setText("");
    QTest::keyClicks(window.precisionBox(), "12");
    QCOMPARE(window.precisionBox()->text(), QStringLiteral("12"));
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("0.333333333333"));
    // Leaving turns 12 into 10, and this change reformats the last result from twelve decimals to
    // ten.
    window.expressionEdit()->setFocus();
    QCOMPARE(window.precisionBox()->text(), QStringLiteral("10"));
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("0.3333333333"));

    window.precisionBox()->setFocus();
    // A value below the range is treated alike: -4 becomes 0 on leaving, and one third without
    // decimals reads 0.
    window.precisionBox()->setText("-4");
    window.desktop.messages.shown.clear();
    window.expressionEdit()->setFocus();
    QCOMPARE(window.precisionBox()->text(), QStringLiteral("0"));
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("0"));
}

// Every row reformats 2.5. Text that is not a whole number counts as 0 decimals, and 2.5 then
// shows as 3, so the half is rounded up and not to the even 2.
void WindowTest::precisionChangeReformatsLastResult_data() {
    QTest::addColumn<QString>("precision");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty counts as 0") << ""
                                       << "3";
    QTest::newRow("sign alone counts as 0") << "-"
                                            << "3";
    QTest::newRow("point makes it unreadable") << "1."
                                               << "3";
    QTest::newRow("plus sign read") << "+3"
                                    << "2.500";
    QTest::newRow("18 decimals") << "18"
                                 << "2.500000000000000000";
    // Eighteen decimals is the most that is honoured. One more does not stop at 18 but falls back
    // to two, hence 2.50.
    QTest::newRow("19 gives 2") << "19"
                                << "2.50";
}

void WindowTest::precisionChangeReformatsLastResult() {
    QFETCH(QString, precision);
    QFETCH(QString, shown);
    Harness window;
    window.calculate("5/2");
    window.precisionBox()->setText(precision);
    QCOMPARE(window.resultEdit()->text(), shown);
    QVERIFY(window.desktop.messages.shown.isEmpty());
}

// A negative precision fails while the last result is reformatted, outside any calculation. The
// error is therefore shown under the program's name with the error icon, and the result box keeps
// its former text.
void WindowTest::negativePrecisionGoesToErrorHandler() {
    Harness window;
    window.calculate("5/2");
    window.precisionBox()->setText("-1");
    QCOMPARE(window.desktop.messages.shown.size(), 1);
    const fakes::Message message = window.desktop.messages.shown.front();
    QCOMPARE(message.caption, QStringLiteral("Velmora"));
    QCOMPARE(message.icon, ui::MessageIcon::Error);
    QCOMPARE(message.owner, window.form.get());
    // Only the start and end of the text are compared; what stands between them is left open.
    QVERIFY2(message.text.startsWith("Format '") && message.text.endsWith(u'.'), qPrintable(message.text));
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("2.50"));
}

// Reformatting depends on the history having lines, not on a result being shown. With the history
// cleared, 4 leaves 2.50 as it is, and -1 reports no error because nothing gets formatted.
void WindowTest::precisionChangeWithEmptyHistoryChangesNothing() {
    Harness window;
    window.calculate("5/2");
    window.button("clearHistoryButton")->click();
    window.precisionBox()->setText("4");
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("2.50"));
    window.precisionBox()->setText("-1");
    QVERIFY(window.desktop.messages.shown.isEmpty());
}

void WindowTest::insertButtonsAppendAtTheEnd() {
    Harness window;
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    window.expressionEdit()->setText("2*");
    // The caret is put between "2" and "*" to show that the insertion ignores it: the text is
    // added at the end and the caret moves behind it, to 8, the length of "2*log1,1". The focus
    // comes along, so the user can type on.
    window.expressionEdit()->setCursorPosition(1);
    window.button("logButton")->click();
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("2*log1,1"));
    QCOMPARE(window.expressionEdit()->cursorPosition(), 8);
    QVERIFY(window.expressionEdit()->hasFocus());

    window.expressionEdit()->clear();
    window.button("openParenButton")->click();
    QVERIFY(window.action("calculateAction")->isEnabled());
    QTest::keyClicks(window.expressionEdit(), "1+2");
    window.button("closeParenButton")->click();
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("(1+2)"));

    window.expressionEdit()->setText("x");
    // Selected text must survive as well. Inserting at the selection would replace the "x", while
    // adding at the end gives "x{}[]ln1".
    window.expressionEdit()->selectAll();
    for (const char* name :
         {"openBraceButton", "closeBraceButton", "openBracketButton", "closeBracketButton", "lnButton"})
        window.button(name)->click();
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("x{}[]ln1"));
}

// Choosing a function adds its text to the expression and sets the list back to entry 0, the
// prompt, so the same function can be chosen twice in a row.
void WindowTest::functionListAppendsAndResets() {
    Harness window;
    auto* list = window.child<QComboBox>("functionList");
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("sin1"));
    QCOMPARE(list->currentIndex(), 0);

    list->setCurrentIndex(8);
    // Setting the index from code does not emit activated, which Qt keeps for choices by the user,
    // so the signal is emitted by hand.
    emit list->activated(8);
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("sin1arccos1"));
    QCOMPARE(list->currentText(), QStringLiteral("(请选择)"));

    // The prompt itself can be chosen too, and must add nothing.
    emit list->activated(0);
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("sin1arccos1"));
}

void WindowTest::toolWindowsAndHelpMenu() {
    Harness window;
    // The main window is the parent of the four dialogs and deletes them with itself.
    // setToolWindows takes them in a fixed order: about, base converter, root, wording.
    auto* aboutDialog = new fakes::Dialog(window.form.get());
    auto* baseConverter = new fakes::Dialog(window.form.get());
    auto* rootDialog = new fakes::Dialog(window.form.get());
    auto* wordingDialog = new fakes::Dialog(window.form.get());
    window.form->setToolWindows(aboutDialog, baseConverter, rootDialog, wordingDialog);

    window.action("aboutAction")->trigger();
    window.button("rootButton")->click();
    // The wording button is disabled until there has been a result, and a click on a disabled
    // button does nothing.
    window.calculate("1");
    window.button("wordingButton")->click();
    window.action("baseConverterAction")->trigger();
    QCOMPARE(aboutDialog->opened, 1);
    QCOMPARE(rootDialog->opened, 1);
    QCOMPARE(wordingDialog->opened, 1);
    QVERIFY(baseConverter->isVisible());
    QCOMPARE(baseConverter->opened, 0); // modeless

    for (const char* name : {"helpTopicsAction", "checkUpdatesAction", "homePageAction", "forumAction"})
        window.action(name)->trigger();
    // The addresses arrive at the fake desktop in the order the actions were triggered, so a
    // swapped pair of menu commands would show.
    QCOMPARE(window.desktop.urls.opened, (QList<QUrl>{about::HelpFileUrl(), about::ReleasePageUrl(),
                                                      about::HomePageUrl(), about::ForumUrl()}));
}

// The window gets a maker instead of finished dialogs and calls it when a command first needs one
// of them. A calculation needs none, so the count stays 0 until then.
void WindowTest::toolWindowsMadeOnceOnFirstUse() {
    Harness window;
    int made = 0;
    fakes::Dialog* forms[4] = {};
    // The maker builds all four at once, and whichever command comes first sets it off; the others
    // then find their dialogs ready and the count stays 1.
    window.form->setToolWindowMaker([&] {
        ++made;
        for (fakes::Dialog*& form : forms)
            form = new fakes::Dialog(window.form.get());
        window.form->setToolWindows(forms[0], forms[1], forms[2], forms[3]);
    });
    window.calculate("1");
    QCOMPARE(made, 0);

    window.action("baseConverterAction")->trigger();
    QCOMPARE(made, 1);
    QVERIFY(forms[1]->isVisible());
    window.action("aboutAction")->trigger();
    window.button("rootButton")->click();
    window.button("wordingButton")->click();
    QCOMPARE(made, 1);
    QCOMPARE(forms[0]->opened, 1);
    QCOMPARE(forms[2]->opened, 1);
    QCOMPARE(forms[3]->opened, 1);
}

void WindowTest::doubleClickAppendsResult() {
    Harness window;
    window.calculate("5*5");
    window.calculate("1");
    window.expressionEdit()->setText("1+");
    app::HistoryView* list = window.list();
    // Item views put off their layout until the event loop runs, so it is forced here; otherwise
    // visualRect() could give a place that is not yet right.
    list->doItemsLayout();
    const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
    // The single click selects row 1, the older line "5*5=25.00", and the double click then adds
    // that row's result at the end: "1+" becomes "1+25.00".
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(list->selectedRow(), 1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("1+25.00"));
    QCOMPARE(window.expressionEdit()->cursorPosition(), 7);

    window.action("resultToExpressionAction")->trigger();
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("1+25.0025.00"));
}

// These actions are enabled by lines in the history, not by a selected one, so each of them can be
// triggered with selectedRow() at -1 and must then leave everything alone, without a message.
void WindowTest::commandsWithoutSelectionDoNothing() {
    Harness window;
    window.calculate("5*5");
    window.list()->clearSelection();
    QCOMPARE(window.list()->selectedRow(), -1);
    for (const char* name : {"resultToExpressionAction", "expressionToExpressionAction", "deleteLineAction"})
        window.action(name)->trigger();
    QCOMPARE(window.expressionEdit()->text(), QString());
    QCOMPARE(window.lines(), QStringList{"5*5=25.00"});
    QVERIFY(window.desktop.messages.shown.isEmpty());
}

// Row 1 is selected and the right click lands on row 0. The menu's commands work on the selected
// line, so neither the press nor the menu request may move the selection.
void WindowTest::rightClickKeepsSelection() {
    Harness window;
    window.calculate("1");
    window.calculate("2");
    app::HistoryView* list = window.list();
    list->doItemsLayout();
    window.select(1);
    const QPoint first = list->visualRect(list->model()->index(0, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, first);
    QCOMPARE(list->selectedRow(), 1);

    // The desktop follows the click with a context menu request.
    QContextMenuEvent request(QContextMenuEvent::Mouse, first, list->viewport()->mapToGlobal(first));
    QApplication::sendEvent(list->viewport(), &request);
    auto* menu = window.child<QMenu>("historyMenu");
    QVERIFY(menu->isVisible());
    QCOMPARE(list->selectedRow(), 1);
    // An open popup takes the mouse and keyboard for the whole application, so it is closed before
    // the test ends.
    menu->hide();
}

void WindowTest::expressionToExpressionAppendsAsTyped() {
    Harness window;
    window.calculate("5*5");
    window.calculate(QStringLiteral("3×4"));
    window.select(1);
    window.action("expressionToExpressionAction")->trigger();
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("5*5"));
    // The command adds to what is there, so the box is emptied between the two; otherwise the
    // second text would follow "5*5".
    window.expressionEdit()->clear();
    window.select(0);
    window.action("expressionToExpressionAction")->trigger();
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("3×4"));
}

// The sum goes to the result box and the clipboard but is not a calculation: it adds no line and
// leaves the last result at 2.
void WindowTest::sumAddsShownResults() {
    Harness window;
    window.calculate("1");
    window.calculate("2");
    window.desktop.clipboard.text.clear();
    window.button("sumButton")->click();
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("3.00"));
    QCOMPARE(window.desktop.clipboard.text, QStringLiteral("3.00"));
    QCOMPARE(window.lines().size(), 2);
    QCOMPARE(window.form->lastResult(), 2.0);

    window.desktop.clipboard.text.clear();
    window.action("sumHistoryAction")->trigger();
    QCOMPARE(window.desktop.clipboard.text, QStringLiteral("3.00"));
}

// The lines keep the text they were calculated with, 0.33 three times, and the sum is taken from
// these: 0.99, shown with the four decimals now set. The unrounded values would give 1.0000.
void WindowTest::sumUsesPrecisionInForce() {
    Harness window;
    window.calculate("1/3");
    window.calculate("1/3");
    window.calculate("1/3");
    window.precisionBox()->setText("4");
    window.button("sumButton")->click();
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("0.9900")); // the rounded texts, not the values
}

// 2^1023 is the largest power of two a double can hold, so each line is good by itself and only
// their sum goes over. The error is reported and the result box and clipboard stay as they were.
void WindowTest::sumOverflowIsReported() {
    Harness window;
    window.calculate("2^1023");
    window.calculate("2^1023");
    QCOMPARE(window.lines().size(), 2);
    const QString before = window.resultEdit()->text();
    window.desktop.clipboard.writes = 0;
    window.button("sumButton")->click();
    QCOMPARE(window.desktop.messages.texts(),
             QStringList{QStringLiteral("Velmora|") + app::toUi(eval::kOverflowText) + u'.'});
    QCOMPARE(window.desktop.messages.shown.front().icon, ui::MessageIcon::Error);
    QCOMPARE(window.resultEdit()->text(), before);
    QCOMPARE(window.desktop.clipboard.writes, 0);
}

// The sum of 3 is only shown, never stored as the last result, so the next change of precision
// brings back the 2 of the last calculation.
void WindowTest::precisionChangeAfterSumShowsLastResult() {
    Harness window;
    window.calculate("1");
    window.calculate("2");
    window.button("sumButton")->click();
    window.precisionBox()->setText("1");
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("2.0"));
}

void WindowTest::deleteLines() {
    Harness window;
    window.calculate("1");
    window.calculate("2");
    window.calculate("3");
    window.select(1);
    window.action("deleteLineAction")->trigger();
    QCOMPARE(window.lines(), (QStringList{"3=3.00", "1=1.00"}));
    QCOMPARE(window.list()->selectedRow(), -1); // nothing moves into the selection
    // The command follows whether lines are left and not whether one is selected, so it stays
    // enabled.
    QVERIFY(window.action("deleteLineAction")->isEnabled());

    window.select(0);
    window.action("deleteLineAction")->trigger();
    // Each deletion leaves nothing selected, so the next line has to be picked again before it can
    // be deleted.
    window.select(0);
    window.action("deleteLineAction")->trigger();
    QVERIFY(window.lines().isEmpty());
    // Deleting the last line has to leave the same state as clearing the history: no scroll width
    // and all history commands off.
    QCOMPARE(window.form->horizontalExtent(), 0);
    for (const char* name : {"exportAction", "resultToExpressionAction", "expressionToExpressionAction",
                             "sumHistoryAction", "clearHistoryAction", "deleteLineAction"})
        QVERIFY2(!window.action(name)->isEnabled(), name);
    QVERIFY(!window.button("clearHistoryButton")->isEnabled());
    QVERIFY(!window.button("sumButton")->isEnabled());
}

// Only the lines go and the scroll width returns to 0; the result stays, and later calculations
// fill the history as usual.
void WindowTest::clearKeepsResult() {
    Harness window;
    window.calculate("8");
    window.action("clearHistoryAction")->trigger();
    QVERIFY(window.lines().isEmpty());
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("8.00"));
    QCOMPARE(window.form->horizontalExtent(), 0);
    window.calculate("9");
    QCOMPARE(window.lines(), QStringList{"9=9.00"});
}

// The scroll width is twice the width of the widest line and grows with longer lines. A shorter
// line added later does not shrink it.
void WindowTest::horizontalExtent() {
    Harness window;
    // The metrics are taken for the list as paint device, so that they match the widths the window
    // measures for it.
    const QFontMetrics metrics(QApplication::font(), window.list());
    auto width = [&](const QString& line) { return metrics.horizontalAdvance(line); };
    const QString longExpression =
        QStringLiteral("1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20+21+22+23+24+25");
    window.calculate("1");
    QCOMPARE(window.form->horizontalExtent(), 2 * width("1=1.00"));
    window.calculate(longExpression);
    const QString longLine = longExpression + QStringLiteral("=325.00");
    QCOMPARE(window.form->horizontalExtent(), 2 * width(longLine));
    window.calculate("2");
    QCOMPARE(window.form->horizontalExtent(), 2 * width(longLine));

    app::HistoryView* list = window.list();
    list->doItemsLayout();
    // The bar can travel as far as the scroll width exceeds the visible part, and not at all when
    // everything fits.
    QCOMPARE(list->horizontalScrollBar()->maximum(),
             std::max(0, 2 * width(longLine) - list->viewport()->width()));

    // Deleting the widest line leaves the extent; the next calculation measures what is left.
    window.select(1);
    window.action("deleteLineAction")->trigger();
    QCOMPARE(window.form->horizontalExtent(), 2 * width(longLine));
    window.calculate("3");
    QCOMPARE(window.form->horizontalExtent(),
             2 * std::max({width("3=3.00"), width("2=2.00"), width("1=1.00")}));
}

// The list remembers the widths of the lines it measured; under another application font the
// same line must be measured afresh.
void WindowTest::lineWidthFollowsApplicationFont() {
    Harness window;
    const QFont original = QApplication::font();
    window.calculate("12345");
    QFont larger = original;
    larger.setPixelSize(40);
    QApplication::setFont(larger);
    window.calculate("12345");
    const int extent = window.form->horizontalExtent();
    // The font is put back before the comparison because QCOMPARE leaves the function when it
    // fails, and the 40-pixel font would then stay for the tests that follow.
    QApplication::setFont(original);
    const int width = QFontMetrics(larger, window.list()).horizontalAdvance(QStringLiteral("12345=12345.00"));
    QCOMPARE(extent, 2 * width);
}

// A line of thousands of characters is drawn only where it shows, and must look exactly as it
// does drawn whole: the same line added once more without its stops is drawn whole, one row
// above, and the two rows must match pixel for pixel wherever the list is scrolled.
void WindowTest::longLineDrawnOnlyWhereItShows() {
    Harness window;
    QString expression = QStringLiteral("1");
    // Adds 2499 times "+1" to the first "1", giving 2500 terms and so the result 2500.00.
    for (int i = 1; i < 2500; ++i)
        expression += QStringLiteral("+1");
    window.calculate(expression);
    const QString line = expression + QStringLiteral("=2500.00");
    app::HistoryView* list = window.list();
    auto* history = qobject_cast<app::HistoryModel*>(list->model());
    QVERIFY(history != nullptr);
    QCOMPARE(history->line(0), line);
    QVERIFY(!history->stops(0).empty());
    // The scroll width is twice the line width, so half of it is the width to hand in. Lacking
    // stops, this copy is drawn whole; the checks before and after make sure that the two rows
    // really differ in this.
    history->prepend(line, window.form->horizontalExtent() / 2);
    QVERIFY(history->stops(0).empty());
    list->doItemsLayout();

    const QRect whole = list->visualRect(history->index(0, 0));
    const QRect cut = list->visualRect(history->index(1, 0));
    const int lineWidth = qRound(QFontMetricsF(list->font(), list).horizontalAdvance(line));
    const int view = list->viewport()->width();
    bool inked = false;
    // The positions are the start, a short way in, the middle of the text, the point where the
    // line ends halfway across the view, and just past its end, where nothing of it may show.
    for (const int scroll : {0, 1000, lineWidth / 3, lineWidth - view / 2, lineWidth + 100}) {
        list->horizontalScrollBar()->setValue(scroll);
        // A scroll bar silently limits its value; if that happened, some positions would repeat
        // others and go unchecked. The doubled scroll width leaves room even past the end of the
        // line.
        QCOMPARE(list->horizontalScrollBar()->value(), scroll);
        const QImage image = list->viewport()->grab().toImage();
        const QRgb background = image.pixel(view - 1, cut.bottom());
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < view; ++x) {
                const QRgb drawn = image.pixel(x, cut.top() + y);
                QVERIFY2(drawn == image.pixel(x, whole.top() + y),
                         qPrintable(QStringLiteral("scrolled %1: pixel %2, %3").arg(scroll).arg(x).arg(y)));
                // Remembers whether any pixel differed from the background, since two rows that
                // drew nothing at all would also match.
                inked = inked || drawn != background;
            }
        }
    }
    QVERIFY(inked); // not two empty rows
}

void WindowTest::alwaysOnTopToggles() {
    Harness window;
    QAction* alwaysOnTop = window.action("alwaysOnTopAction");
    alwaysOnTop->trigger();
    QVERIFY(alwaysOnTop->isChecked());
    QVERIFY(window.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Qt hides a window when its flags change, so the command has to show it again, both when
    // switching on and when switching off.
    QVERIFY(window.form->isVisible());
    alwaysOnTop->trigger();
    QVERIFY(!alwaysOnTop->isChecked());
    QVERIFY(!window.form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(window.form->isVisible());
}

// What a screen reader announces: the caption or label a sighted user reads, the hint as the
// description, and for a sign button what it does.
void WindowTest::screenReaderNamesAreWhatIsRead() {
    Harness window;
    struct Expected {
        const char* widget;
        const char16_t* name;
        // A null pointer leaves the description unchecked, while an empty string demands that
        // there is none.
        const char16_t* description;
    };
    const Expected expected[] = {
        {"expressionEdit", u"要计算的算式", nullptr},
        {"functionList", u"其它函数", nullptr},
        {"resultEdit", u"计算结果", nullptr},
        {"historyList", u"历次计算结果", nullptr},
        {"clearExpressionButton", u"清除", u""},
        {"wordingButton", u"转换", u"单击此按钮将对结果进行转换"},
        {"sumButton", u"结果求和", u""},
        {"clearHistoryButton", u"清除记录", u"单击此按钮将清除下面的历次计算结果"},
        {"openBraceButton", u"插入大括号（左）", u"插入大括号（左）"},
        {"closeParenButton", u"插入小括号（右）", u"插入小括号（右）"},
        {"rootButton", u"计算开方", u"计算开方"},
        {"logButton", u"log", u"计算log值"},
    };
    for (const Expected& row : expected) {
        QAccessibleInterface* accessible =
            QAccessible::queryAccessibleInterface(window.child<QWidget>(row.widget));
        QVERIFY2(accessible != nullptr, row.widget);
        QCOMPARE(accessible->text(QAccessible::Name), QString::fromUtf16(row.name));
        if (row.description != nullptr)
            QCOMPARE(accessible->text(QAccessible::Description), QString::fromUtf16(row.description));
    }
    // The combo box keeps its chosen item as its value, and its list as its child.
    QAccessibleInterface* functions =
        QAccessible::queryAccessibleInterface(window.child<QComboBox>("functionList"));
    QCOMPARE(functions->role(), QAccessible::ComboBox);
    QCOMPARE(functions->text(QAccessible::Value), QStringLiteral("(请选择)"));
    QCOMPARE(functions->childCount(), 1);
    QCOMPARE(functions->child(0)->object(), window.child<QComboBox>("functionList")->view());
}

void WindowTest::historyLineNotFocusedOnceFocusLeaves() {
    Harness window;
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    window.calculate("1");
    window.calculate("2");
    app::HistoryView* list = window.list();
    QAccessibleInterface* lines = QAccessible::queryAccessibleInterface(list);
    QVERIFY(lines != nullptr && lines->childCount() == 2);
    const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QVERIFY(list->hasFocus());
    // The state is asked for while the list has the focus, so the later "not focused" checks show
    // a real change.
    QVERIFY(lines->child(1)->state().focused);

    // The double click adds the result and moves the focus to the expression box. The line stays
    // the selected one, but must no longer be announced as focused, or a screen reader would have
    // two places for the focus.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    QVERIFY(window.expressionEdit()->hasFocus());
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("1.00"));
    QVERIFY(!lines->child(0)->state().focused);
    QVERIFY(!lines->child(1)->state().focused);
    QVERIFY(lines->child(1)->state().selected);

    // Back in the list, the keys go on from the selected line.
    list->setFocus(Qt::TabFocusReason);
    QVERIFY(lines->child(1)->state().focused);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->selectedRow(), 0);
}

// The key does what the menu's delete command does, with the same outcome: the row goes, nothing
// is selected in its place, and a further press has no effect until a line is picked.
void WindowTest::deleteKeyDeletesSelectedLine() {
    Harness window;
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    for (const char* expression : {"1", "2", "3"})
        window.calculate(expression);
    app::HistoryView* list = window.list();
    list->setFocus();
    window.select(1);
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(window.lines(), (QStringList{"3=3.00", "1=1.00"}));
    QCOMPARE(list->selectedRow(), -1);
    QTest::keyClick(list, Qt::Key_Delete); // nothing selected: nothing goes
    QCOMPARE(window.lines(), (QStringList{"3=3.00", "1=1.00"}));
    window.select(0);
    QTest::keyClick(list, Qt::Key_Delete);
    window.select(0);
    QTest::keyClick(list, Qt::Key_Delete);
    QVERIFY(window.lines().isEmpty());
    QVERIFY(!window.action("deleteLineAction")->isEnabled()); // as after the menu's last delete
    QVERIFY(!window.button("clearHistoryButton")->isEnabled());
}

// All three values lie above 10. If opening the menu counted as leaving the box, the value would
// be cut to 10 and the result would have ten decimals instead of those expected here.
void WindowTest::precisionStandsWhileMenuOpen_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("result");
    QTest::newRow("11") << "11" << "0.25000000000";
    QTest::newRow("12") << "12" << "0.250000000000";
    QTest::newRow("18") << "18" << "0.250000000000000000";
}

// The task menu opened with the mouse takes the focus from the precision box only for as long
// as it shows: the typed value is the one its command calculates with.
void WindowTest::precisionStandsWhileMenuOpen() {
    QFETCH(QString, typed);
    QFETCH(QString, result);
    Harness window;
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    app::PrecisionBox* box = window.precisionBox();
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->hasFocus());
    box->setText("");
    QTest::keyClicks(box, typed);
    window.expressionEdit()->setText("1/4");

    QMenu* menu = window.child<QMenu>("taskMenu");
    auto* bar = window.form->menuBar();
    // The menu is opened and its command chosen by real clicks, because triggering the action from
    // code would never move the focus.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(box->text(), typed);
    QAction* calculate = window.action("calculateAction");
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(calculate).center());
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(window.resultEdit()->text(), result);
    QCOMPARE(box->text(), typed);
    // The focus comes back some time after the menu has closed, so the check waits for it.
    QTRY_VERIFY(box->hasFocus());

    // This time the focus really goes to another widget, and the value is cut to 10 as usual.
    window.expressionEdit()->setFocus(Qt::MouseFocusReason);
    QCOMPARE(box->text(), QStringLiteral("10"));
}

// Line breaks at the front are skipped, the text ends at the next one, and tabs around what is
// left are dropped. "\r\n\n2*3\r\n4*5" so gives "2*3". Spaces and tabs inside the line stay, and a
// text of line breaks alone inserts nothing.
void WindowTest::pasteKeepsFirstLine_data() {
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expression");
    QTest::newRow("plain") << "2*3" << "10+2*3";
    QTest::newRow("line break after") << "2*3\n" << "10+2*3";
    QTest::newRow("Windows line break and tabs around") << "\t2*3\t\r\n" << "10+2*3";
    QTest::newRow("several lines: the first") << "2*3\n4*5\n" << "10+2*3";
    QTest::newRow("blank lines before the first") << "\r\n\n2*3\r\n4*5" << "10+2*3";
    QTest::newRow("tab at the end of the first line") << "2*3\t\n4" << "10+2*3";
    QTest::newRow("spaces and inner tab stay") << " 2 *\t3 " << "10+ 2 *\t3 ";
    QTest::newRow("only line breaks") << "\n\r\n" << "10+";
}

// With the application's clipboard: in process on the offscreen platform, the X server's on xcb.
void WindowTest::pasteKeepsFirstLine() {
    QFETCH(QString, pasted);
    QFETCH(QString, expression);
    Harness window;
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    QLineEdit* edit = window.expressionEdit();
    edit->setFocus();
    QTest::keyClicks(edit, "10+");
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit->text(), expression);
    QCOMPARE(QGuiApplication::clipboard()->text(), pasted); // the user's clipboard stays as it was
    QTest::keyClicks(edit, "*7"); // typing is unchanged
    QCOMPARE(edit->text(), expression + QStringLiteral("*7"));
}

void WindowTest::everyPasteRouteCleans() {
    Harness window;
    window.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    QLineEdit* edit = window.expressionEdit();
    edit->setFocus();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("1+2\r\n3+4\r\n"));

    QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    QCOMPARE(edit->text(), QStringLiteral("1+2"));

    // The second paste replaces the selected text, so "1+2" comes out again, where an uncleaned
    // paste would bring more than the first line.
    edit->selectAll();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(edit, &request);
    QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
    QWidget* menu = QApplication::activePopupWidget();
    const QList<QAction*> actions = menu->actions();
    // The entry is found by its English text, so this depends on the standard menu not being
    // translated. Only the start is compared because Qt may put the shortcut behind it.
    const auto paste = std::find_if(actions.cbegin(), actions.cend(), [](const QAction* action) {
        return action->text().startsWith("&Paste");
    });
    QVERIFY(paste != actions.cend() && (*paste)->isEnabled());
    (*paste)->trigger();
    menu->close();
    QCOMPARE(edit->text(), QStringLiteral("1+2"));

    // Everything above has been checked by now; only the selection clipboard is missing on some
    // platforms, and QSKIP ends the test at this point.
    if (!clipboard->supportsSelection())
        QSKIP("no X selection on this platform: the middle-button paste is checked on xcb");
    clipboard->setText(QStringLiteral("\t5\n6"), QClipboard::Selection);
    // The caret is sent to the start, so only the click near the right edge can take it behind
    // "1+2". The cleaned "5" then lands there and gives "1+25".
    edit->setCursorPosition(0);
    QTest::mouseClick(edit, Qt::MiddleButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
    QCOMPARE(edit->text(), QStringLiteral("1+25"));
}

void WindowTest::expressionBoxAsksForLatinInput() {
    Harness window;
    const Qt::InputMethodHints wanted = Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;
    // Masking with the wanted hints lets the box have others besides them.
    QCOMPARE(window.expressionEdit()->inputMethodHints() & wanted, wanted);
    // What the input method reads from the box.
    const auto asked = Qt::InputMethodHints(window.expressionEdit()->inputMethodQuery(Qt::ImHints).toInt());
    QCOMPARE(asked & wanted, wanted);
}

// 否 to replacing goes back to the dialog with the typed name in it; a second name is saved, a
// cancel there ends the export without a word.
void WindowTest::exportRefusedReplaceGoesBackToDialog() {
    Harness window;
    window.calculate("1");
    // A file that cannot be opened gives a text of its own, so that it is not taken for an empty
    // one.
    auto read = [&window](const char* name) {
        QFile file(window.path(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    };
    {
        // The block closes the file before the export runs, so that its content is written and no
        // handle is left open on it.
        QFile old(window.path("c.txt"));
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }
    // The name is given without an ending and the export adds .txt, which is why it meets the
    // existing c.txt and asks about replacing it.
    window.desktop.dialogs.saveAnswer = window.path("c");
    window.desktop.dialogs.reopenAnswers = {window.path("d")};
    window.desktop.messages.answers = {false};
    window.desktop.messages.shown.clear();
    window.action("exportAction")->trigger();
    // The first dialog opens without a name, the second with the refused one as it was typed,
    // without the added ending.
    QCOMPARE(window.desktop.dialogs.initialNames, (QStringList{QString(), window.path("c")}));
    QCOMPARE(read("c.txt"), QByteArray("old"));
    QCOMPARE(read("d.txt"), QByteArray("1=1.00\r\n"));
    QCOMPARE(window.desktop.messages.asked.size(), 1);
    QCOMPARE(window.desktop.messages.texts(), QStringList{QStringLiteral("信息|保存计算结果文件成功！")});

    window.desktop.dialogs.initialNames.clear();
    window.desktop.messages.shown.clear();
    // The one prepared name for a reopened dialog has been used, so after the second refusal the
    // dialog returns nothing. The export then has to end with c.txt untouched and no message.
    window.desktop.messages.answers = {false};
    window.action("exportAction")->trigger(); // the second dialog is cancelled
    QCOMPARE(window.desktop.dialogs.initialNames, (QStringList{QString(), window.path("c")}));
    QCOMPARE(read("c.txt"), QByteArray("old"));
    QVERIFY(window.desktop.messages.shown.isEmpty());
}

// QTEST_MAIN supplies main() with the application object that widgets need. The class with
// Q_OBJECT is defined in a source file, so its generated moc code has to be included at the end.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
