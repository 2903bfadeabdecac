// The windows as a desktop user meets them beyond arithmetic: readable text under a light and a
// dark palette, names for screen readers, the keyboard routes of the history list and the about
// box's links, the focus order, and the program's icon.

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleFactory>
#include <QStyle>
#include <QTest>

#include <memory>

#include "about/aboutdialog.h"
#include "about/links.h"
#include "app/application.h"
#include "harness.h"
#include "tools/baseconv/baseconverterwindow.h"
#include "tools/root/rootdialog.h"
#include "tools/wording/wordingdialog.h"
#include "ui/colours.h"

namespace {

// A dark palette as desktop themes give it: light text on near-black fields and windows.
QPalette DarkPalette() {
    // The two-argument setColor fills the active, inactive and disabled groups alike, so a widget
    // reads these colours whether or not its window has the focus.
    QPalette dark;
    const QColor window(0x2d, 0x2d, 0x2d);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe6, 0xe6, 0xe6);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, window);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0x6a, 0x99));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    return dark;
}

// A coloured text: the widget, the role its text is drawn in, and the colour the window asks for.
struct ColouredText {
    // Used only as the failure message, so that a failed check names the text it was made on.
    QString where;
    QWidget* widget;
    // Line edits and lists draw with Text, labels with WindowText; the role also decides which
    // background the contrast is measured against.
    QPalette::ColorRole role;
    // Compared exactly under the light palette. Under the dark one only its hue counts, and a grey
    // would skip that check, since hsvHue() gives -1 for a colour without hue.
    QColor wanted;
};

// Text lies on the Base of an entry field or list; the labels' WindowText lies on the Window
// colour behind them. These two roles are the only ones colouredTexts() uses.
QPalette::ColorRole BackgroundOf(QPalette::ColorRole role) {
    return role == QPalette::Text ? QPalette::Base : QPalette::Window;
}

class UrlRecorder final : public ui::UrlOpener {
  public:
    void open(const QUrl& url) override { opened << url; }
    // Kept in the order of opening, so a test can tell the first link from the last.
    QList<QUrl> opened;
};

// Every window the program makes, with every text it colours.
struct AllWindows {
    // Must stay the first member: converter and root take main.desktop.messages, and members are
    // built in declaration order and destroyed in reverse. For the same reason urls comes before
    // about.
    Harness main;
    UrlRecorder urls;
    AboutDialog about{urls};
    BaseConverterWindow converter{main.desktop.messages};
    RootDialog root{main.desktop.messages, [](const QString&) {}};
    WordingDialog wording{[] { return QStringLiteral("12.5"); }};

    // Searches the whole child tree and ends the test program when the name or type does not
    // match, so callers use the result without a null check.
    template <class T> T* in(QWidget& window, const char* name) {
        T* found = window.findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no child %s", name);
        return found;
    }

    // Pairs each widget with the colour it should ask for. The precision entry is the line edit
    // inside the spin box, because that inner widget draws the digits and carries the text colour.
    QList<ColouredText> colouredTexts() {
        QList<ColouredText> all = {
            {"expression", main.expressionEdit(), QPalette::Text, QColor(0xFF, 0x00, 0x00)},
            {"precision", main.precisionBox()->findChild<QLineEdit*>(), QPalette::Text, QColor(0x00, 0x00, 0xFF)},
            {"result", main.resultEdit(), QPalette::Text, QColor(0x00, 0x80, 0x00)},
            {"history", main.list(), QPalette::Text, QColor(0x80, 0x00, 0x00)},
            {"about title", in<QLabel>(about, "titleLabel"), QPalette::WindowText, QColor(0x80, 0x00, 0x00)},
            {"home page link", in<QLabel>(about, "homePageLink"), QPalette::WindowText, QColor(Qt::blue)},
            {"root index", in<QLineEdit>(root, "indexEdit"), QPalette::Text, QColor(Qt::red)},
            {"root radicand", in<QLineEdit>(root, "radicandEdit"), QPalette::Text, QColor(Qt::blue)},
            {"wording", in<QLineEdit>(wording, "financialEdit"), QPalette::Text, QColor(128, 0, 0)},
            {"converter", in<QLineEdit>(converter, "hexEdit"), QPalette::Text, QColor(0, 128, 128)},
        };
        return all;
    }
};

} // namespace

class DesktopTest : public QObject {
    Q_OBJECT
  private slots:
    // The application palette is shared by every window, so it is saved once before the first test
    // replaces it.
    void initTestCase() { m_light = QApplication::palette(); }
    // Qt Test calls this after each test function and each data row, even a failed one, so a dark
    // palette cannot leak into the next test.
    void cleanup() { QApplication::setPalette(m_light); }

    void contrastRatio_data();
    void contrastRatio();
    void lightPaletteKeepsTheColours();
    void darkPaletteKeepsTextReadable();

    void inputsHaveAccessibleNames();
    void enterInHistoryPutsResultBack();
    void keyboardOpensHistoryMenuAtSelectedLine_data();
    void keyboardOpensHistoryMenuAtSelectedLine();
    void mouseMenuStaysAtThePointer();
    void focusFollowsTheLayout();
    void aboutLinksTakeFocusAndOpenFromKeyboard_data();
    void aboutLinksTakeFocusAndOpenFromKeyboard();
    void programIconInEverySize();

  private:
    QPalette m_light;
};

// The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance. White has 1 and black 0,
// giving 1.05 / 0.05 = 21. Pure red has 0.2126, giving 1.05 / 0.2626 = 3.998. Equal colours give
// 1, the lowest value possible.
void DesktopTest::contrastRatio_data() {
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("ratio");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x80, 0, 0) << QColor(0x80, 0, 0) << 1.0;
    QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
    QTest::newRow("pure red on white") << QColor(Qt::red) << QColor(Qt::white) << 3.998;
    QTest::newRow("web grey on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.542;
}

void DesktopTest::contrastRatio() {
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, ratio);
    // The expected figures are rounded to three decimals, so the comparison allows 0.01; on
    // failure the computed ratio is printed.
    QVERIFY2(std::abs(ui::ContrastRatio(a, b) - ratio) < 0.01, qPrintable(QString::number(ui::ContrastRatio(a, b))));
}

void DesktopTest::lightPaletteKeepsTheColours() {
    // Borrows Fusion's palette without making Fusion the application's style. The caller owns what
    // the factory returns, hence the unique_ptr.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(fusion->standardPalette());
    // Built after setPalette, so the windows see the palette under test from their construction
    // on.
    AllWindows windows;
    for (const ColouredText& text : windows.colouredTexts())
        QVERIFY2(text.widget->palette().color(text.role) == text.wanted, qPrintable(text.where));
}

void DesktopTest::darkPaletteKeepsTextReadable() {
    QApplication::setPalette(DarkPalette());
    AllWindows windows;
    // Two conditions have to hold together: enough contrast against the widget's own background,
    // and a hue within 2 degrees of the wanted one. For blue, hue 240, a tint between 238 and 242
    // passes; plain white would pass the contrast but fail the hue.
    for (const ColouredText& text : windows.colouredTexts()) {
        const QPalette& palette = text.widget->palette();
        const QColor shown = palette.color(text.role);
        // Both colours come from the widget's own palette, so a window that also changed the
        // background would be measured against what it really shows.
        const double ratio = ui::ContrastRatio(shown, palette.color(BackgroundOf(text.role)));
        QVERIFY2(ratio >= ui::kMinimumContrast,
                 qPrintable(QStringLiteral("%1: %2").arg(text.where).arg(ratio)));
        // Still the same hue: a lighter tint, not some other colour.
        if (text.wanted.hsvHue() >= 0)
            QVERIFY2(std::abs(shown.hsvHue() - text.wanted.hsvHue()) <= 2, qPrintable(text.where));
    }
    // The link's hover colour too.
    auto* link = windows.in<QLabel>(windows.about, "homePageLink");
    // A hand-made enter event starts the hover without moving the real pointer. sendEvent returns
    // only after the label has handled it, so the hover colour can be read straight away.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(link, &enter);
    // Measured against the dialog's background, on which the label lies.
    QVERIFY(ui::ContrastRatio(link->palette().color(QPalette::WindowText),
                              windows.about.palette().color(QPalette::Window)) >= ui::kMinimumContrast);
}

void DesktopTest::inputsHaveAccessibleNames() {
    Harness window;
    // A null label skips the buddy check; the accessible name is required for every field.
    struct Field {
        QWidget* widget;
        const char* label;
    };
    const Field fields[] = {
        {window.expressionEdit(), "expressionLabel"},
        {window.child<QComboBox>("functionList"), "functionLabel"},
        {window.precisionBox(), nullptr},
        {window.resultEdit(), "precisionLabel"},
        {window.list(), "historyLabel"},
    };
    for (const Field& field : fields) {
        // Qt owns and caches the returned interface, so it is not deleted here.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field.widget);
        QVERIFY(accessible != nullptr);
        // The name may be set on the widget or come from its buddy label; either satisfies a
        // screen reader. The object name is printed when it is empty.
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), field.widget->objectName().toLatin1());
        if (field.label)
            QCOMPARE(window.child<QLabel>(field.label)->buddy(), field.widget);
    }
    QVERIFY(!window.list()->accessibleDescription().isEmpty());
    // A sign button is read by what it does.
    QCOMPARE(window.button("openBraceButton")->accessibleName(), QStringLiteral("插入大括号（左）"));
}

void DesktopTest::enterInHistoryPutsResultBack() {
    Harness window;
    window.form->activateWindow();
    // A widget has the keyboard focus only in an active window, so without this wait the later
    // hasFocus() check could fail for no fault of the list.
    QVERIFY(QTest::qWaitForWindowActive(window.form.get()));
    // New lines go to the top of the history: after both calculations row 0 holds "2" and row 1
    // holds "5*5" with its result 25.00.
    window.calculate("5*5");
    window.calculate("2");
    window.expressionEdit()->setText("1+");
    window.list()->setFocus();
    QTest::keyClick(window.list(), Qt::Key_Return); // nothing selected: nothing happens
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("1+"));
    window.select(1);
    window.list()->setFocus();
    QTest::keyClick(window.list(), Qt::Key_Return);
    // The result of row 1 is added to the text already there, not its expression, and nothing is
    // overwritten.
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("1+25.00"));
    QVERIFY(window.expressionEdit()->hasFocus());
    // The first Enter moved the focus to the expression box; the list gets it back, with row 1
    // still selected.
    window.list()->setFocus();
    // The keypad's Enter is a different key code from Return and needs its own check. It adds
    // 25.00 once more, directly behind the first.
    QTest::keyClick(window.list(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("1+25.0025.00"));
}

void DesktopTest::keyboardOpensHistoryMenuAtSelectedLine_data() {
    QTest::addColumn<bool>("menuKey"); // the Menu key (a keyboard context-menu request) or Shift+F10
    QTest::newRow("Shift+F10") << false;
    QTest::newRow("Menu key") << true;
}

void DesktopTest::keyboardOpensHistoryMenuAtSelectedLine() {
    QFETCH(bool, menuKey);
    Harness window;
    // Leaves row 0 as "3", row 1 as "2" and row 2 as "1", so the middle row can be mistaken for
    // neither end.
    for (const char* expression : {"1", "2", "3"})
        window.calculate(expression);
    app::HistoryView* list = window.list();
    // Item views lay out lazily; doing it now gives visualRect() real positions before any event
    // is processed.
    list->doItemsLayout();
    window.select(1);
    list->setFocus();
    // Has to be connected before the key is sent, or the request would go unrecorded.
    QSignalSpy requests(list, &app::HistoryView::menuRequested);
    if (menuKey) {
        // The desktop asks at the mouse pointer, wherever it is.
        const QPoint pointer(400, 5);
        // Sent to the viewport, where a scroll area receives its context-menu events. The point
        // has nothing to do with the selected row, so the expected place can only come from the
        // selection.
        QContextMenuEvent request(QContextMenuEvent::Keyboard, pointer, list->viewport()->mapToGlobal(pointer));
        QApplication::sendEvent(list->viewport(), &request);
    } else {
        QTest::keyClick(list, Qt::Key_F10, Qt::ShiftModifier);
    }
    // Exactly one request: a key handled both as a key press and as a context-menu event would
    // count twice.
    QCOMPARE(requests.size(), 1);
    const QRect line = list->visualRect(list->model()->index(1, 0));
    // QRect::bottom() is the last row of pixels inside the rectangle. A line at y 20 with height
    // 20 ends at 39, so the menu starts at 40 and leaves the line itself uncovered.
    const QPoint below = list->viewport()->mapToGlobal(QPoint(line.left(), line.bottom() + 1));
    QCOMPARE(requests.front().front().toPoint(), below);
    auto* menu = window.child<QMenu>("historyMenu");
    QVERIFY(menu->isVisible());
    QCOMPARE(list->selectedRow(), 1);
    // Its commands are reachable from there: 将算式填写到算式 by its access key.
    QTest::keyClick(menu, Qt::Key_C);
    // The menu may close a little later than the key press, so this polls instead of checking
    // once.
    QTRY_VERIFY(!menu->isVisible());
    // This command fills in the expression of row 1, whereas Enter in the list fills in the
    // result.
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("2"));
}

void DesktopTest::mouseMenuStaysAtThePointer() {
    Harness window;
    window.calculate("1");
    app::HistoryView* list = window.list();
    list->doItemsLayout();
    QSignalSpy requests(list, &app::HistoryView::menuRequested);
    // The opposite of the keyboard case: with the mouse the menu has to open at the given point,
    // even though no line is selected.
    const QPoint pointer(300, 4);
    QContextMenuEvent request(QContextMenuEvent::Mouse, pointer, list->viewport()->mapToGlobal(pointer));
    QApplication::sendEvent(list->viewport(), &request);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.front().front().toPoint(), list->viewport()->mapToGlobal(pointer));
    // No command is chosen here, so the popup is closed by hand before the window goes away.
    window.child<QMenu>("historyMenu")->hide();
}

void DesktopTest::focusFollowsTheLayout() {
    Harness window;
    window.calculate("1"); // the history commands take the focus only when enabled
    const QStringList expected = {"expressionEdit",   "clearExpressionButton", "openBraceButton",
                                  "closeBraceButton", "openBracketButton",     "closeBracketButton",
                                  "openParenButton",  "closeParenButton",      "logButton",
                                  "lnButton",         "rootButton",            "functionList",
                                  "precisionBox",     "resultEdit",            "wordingButton",
                                  "sumButton",        "clearHistoryButton",    "historyList"};
    window.expressionEdit()->setText("7"); // enables the clear button
    QStringList order;
    QWidget* widget = window.expressionEdit();
    // The focus chain is a ring, so the walk needs its own end: it stops when the 18 expected
    // names are found, or after 40 steps if some are missing.
    for (int step = 0; step < 40 && order.size() < expected.size(); ++step) {
        // A spin box takes the focus in its inner line edit ("qt_spinbox_lineedit").
        const QWidget* named = widget->objectName().startsWith(QStringLiteral("qt_")) ? widget->parentWidget() : widget;
        // The chain also holds widgets that Tab skips: disabled, hidden, or without Tab focus. A
        // spin box and its inner line edit both give "precisionBox", so a name equal to the last
        // one is dropped.
        if (widget->isEnabled() && widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus) &&
            !named->objectName().isEmpty() && (order.isEmpty() || order.back() != named->objectName()))
            order << named->objectName();
        widget = widget->nextInFocusChain();
    }
    QCOMPARE(order, expected);
}

void DesktopTest::aboutLinksTakeFocusAndOpenFromKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void DesktopTest::aboutLinksTakeFocusAndOpenFromKeyboard() {
    QFETCH(int, key);
    // Declared before the dialog, which refers to it and so has to be destroyed first.
    UrlRecorder urls;
    AboutDialog about(urls);
    about.show();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    auto* home = about.findChild<QLabel*>(QStringLiteral("homePageLink"));
    auto* forum = about.findChild<QLabel*>(QStringLiteral("forumLink"));
    auto* mail = about.findChild<QLabel*>(QStringLiteral("bugMailLink"));
    // Gives the focus with the reason Tab would give, as for a user arriving by keyboard.
    home->setFocus(Qt::TabFocusReason);
    QVERIFY(home->hasFocus());
    QTest::keyClick(home, Qt::Key(key));
    // Sent to whichever widget now has the focus, so the test also notices if opening the link
    // moved the focus elsewhere.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(forum->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(mail->hasFocus());
    QTest::keyClick(mail, Qt::Key(key));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("closeButton"));
    // The forum link is only passed by Tab, so two key presses make two openings: the home page
    // first, the mail address last.
    QCOMPARE(urls.opened.size(), 2);
    QCOMPARE(urls.opened.front(), about::HomePageUrl());
    QCOMPARE(urls.opened.back(), about::BugReportMailUrl());
    QVERIFY(about.isVisible()); // Enter on a link opens it and does not close the box
}

void DesktopTest::programIconInEverySize() {
    const QIcon icon = app::ProgramIcon();
    QVERIFY(!icon.isNull());
    // availableSizes() lists the images the icon really holds, so a size that would only be scaled
    // from another one fails here.
    for (const int size : {16, 32, 48, 64, 128, 256})
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
    QCOMPARE(icon.pixmap(QSize(48, 48)).size(), QSize(48, 48));
}

// Makes a QApplication before the tests run, which widgets and the application palette need.
QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
