/*
 * Drives a real about box with mouse, key, hover and accessibility events and checks which
 * addresses it opens, where the focus goes and how it closes. Before each test function, and each
 * row of its data, init builds a fresh opener and a box that uses it, so clicks end up in a list
 * that starts empty and no browser starts. Child widgets are found by object name, so those names
 * are part of what is tested. Tests that type through TypeKey wait for the window to become active
 * first, because without an active window there is no focus widget to type into.
 */
#include "about/aboutdialog.h"

#include "about/links.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Keeps the addresses in the order they were opened. Tests compare the whole list, so a link that
// opens twice fails as surely as one that opens nothing.
class RecordingUrlOpener final : public ui::UrlOpener {
  public:
    void open(const QUrl& url) override { opened << url; }
    QList<QUrl> opened;
};

// Reads the label's palette, not its pixels, so the colour can be checked right after an event,
// without waiting for a repaint.
QColor TextColour(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

// A key as the user types it: to whatever has the focus.
void TypeKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    // A failed QVERIFY returns from this helper alone: the calling test is marked failed but
    // carries on with its next line.
    QVERIFY(target);
    // A key the focused widget ignores travels up to its parents, which is how Escape pressed on a
    // link reaches the dialog.
    QTest::keyClick(target, key);
}

} // namespace

class AboutDialogTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        // The opener comes first because the box is constructed with a reference to it.
        m_urls = std::make_unique<RecordingUrlOpener>();
        m_form = std::make_unique<AboutDialog>(*m_urls);
        m_form->show();
    }
    // The box goes before its opener: the old opener lives on until the next init replaces it,
    // when no box is left to use it.
    void cleanup() { m_form.reset(); }

    void linksOpenTheirAddresses_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QUrl>("url");
        QTest::addColumn<QString>("shownText");
        QTest::newRow("home page") << "homePageLink" << about::HomePageUrl()
                                   << about::HomePageUrl().toString();
        QTest::newRow("forum") << "forumLink" << about::ForumUrl() << about::ForumUrl().toString();
        // The mail link shows the bare address but opens a mailto URL, which is why the shown text
        // has a column of its own.
        QTest::newRow("bug-report mail")
            << "bugMailLink" << about::BugReportMailUrl() << about::BugReportAddress();
    }
    void linksOpenTheirAddresses() {
        QFETCH(QString, label);
        QFETCH(QUrl, url);
        QFETCH(QString, shownText);
        auto* link = m_form->findChild<QLabel*>(label);
        QVERIFY(link);
        QCOMPARE(link->text(), shownText);
        QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(!link->toolTip().isEmpty());

        QTest::mouseClick(link, Qt::LeftButton);

        QCOMPARE(m_urls->opened, QList<QUrl>{url});
        QVERIFY(m_form->isVisible());
    }

    void aPressThatEndsOutsideTheLinkOpensNothing() {
        auto* link = m_form->findChild<QLabel*>(QStringLiteral("homePageLink"));
        QTest::mousePress(link, Qt::LeftButton);
        // The release is delivered to the link itself but at a point 20 pixels past its right and
        // bottom edges: for a label of 100 by 16, at (120, 36). The link therefore has to look at
        // the position, not just at the fact that a release arrived.
        QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(link->width() + 20, link->height() + 20));
        QVERIFY(m_urls->opened.isEmpty());
    }

    void linksTurnRedUnderThePointerAndBlueAgain() {
        for (const char* name : {"homePageLink", "forumLink", "bugMailLink"}) {
            auto* link = m_form->findChild<QLabel*>(QString::fromLatin1(name));
            QCOMPARE(TextColour(link), QColor(Qt::blue));
            // Enter and leave are sent by hand, so the result doesn't depend on where the real
            // pointer rests.
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), link->mapToGlobal(QPointF(1, 1)));
            QCoreApplication::sendEvent(link, &enter);
            QCOMPARE(TextColour(link), QColor(Qt::red));
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(link, &leave);
            QCOMPARE(TextColour(link), QColor(Qt::blue));
        }
        QVERIFY(m_urls->opened.isEmpty());
    }

    void showsTheProgramAndItsIcon() {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("关于 Velmora"));
        // The version is spelled out here, so a new version number in the box needs this line
        // changed with it.
        QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("titleLabel"))->text(),
                 QStringLiteral("Velmora V1.5"));
        QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("buildDateLabel"))->text(),
                 QStringLiteral("编译时间：") + about::BuildDate());
        // The picture comes from a resource compiled into a static library, which a link can
        // silently drop.
        auto* image = m_form->findChild<QLabel*>(QStringLiteral("icon"));
        QVERIFY(image && !image->pixmap().isNull());
    }

    void closeButtonIsTheDefaultAndHidesTheBox() {
        auto* close = m_form->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QVERIFY(close->isDefault());
        // Sent to the dialog, not to the focused widget, so it is the default button that has to
        // answer.
        QTest::keyClick(m_form.get(), Qt::Key_Return);
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
        QVERIFY(m_urls->opened.isEmpty());
    }

    // Every opening, also after the last one left the focus on a link.
    void opensWithTheFocusOnTheCloseButton() {
        auto* close = m_form->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(close));
        // Moves the focus off the button before closing. Without this step the check after
        // reopening would pass even if the box merely kept its last focus.
        TypeKey(Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != close);
        TypeKey(Qt::Key_Escape);
        QVERIFY(!m_form->isVisible());

        // The same object is shown again, not a new one, so what it remembers from the first
        // showing still counts.
        m_form->show();
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(close));
    }

    // Typed into the box as it opens: Enter must close it, never follow a link.
    void enterAndEscapeCloseTheBox_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("result");
        // Qt has separate codes for the main Enter key (Key_Return) and the keypad one
        // (Key_Enter), so each needs a row.
        QTest::newRow("Enter") << Qt::Key_Return << int(QDialog::Accepted);
        QTest::newRow("keypad Enter") << Qt::Key_Enter << int(QDialog::Accepted);
        QTest::newRow("Esc") << Qt::Key_Escape << int(QDialog::Rejected);
    }
    void enterAndEscapeCloseTheBox() {
        QFETCH(Qt::Key, key);
        QFETCH(int, result);
        // A new dialog's result is already 0, the value of Rejected. Starting from -1 makes the
        // Esc row prove that the key set the result.
        m_form->setResult(-1);
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));

        TypeKey(key);

        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_form->result(), result);
        QVERIFY(m_urls->opened.isEmpty());
    }

    // Reached with Tab from the close button, in order, a link opens with Enter or Space.
    void tabReachesEachLinkWhichOpensFromTheKeyboard_data() {
        // Counted from the close button, which has the focus when the box opens: 1 is the home
        // page, 2 the forum, 3 the mail link. A new focusable widget between them shifts these
        // numbers.
        QTest::addColumn<int>("tabs");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("home page, Enter") << 1 << Qt::Key_Return << "homePageLink" << about::HomePageUrl();
        QTest::newRow("forum, Space") << 2 << Qt::Key_Space << "forumLink" << about::ForumUrl();
        QTest::newRow("bug mail, keypad Enter")
            << 3 << Qt::Key_Enter << "bugMailLink" << about::BugReportMailUrl();
    }
    void tabReachesEachLinkWhichOpensFromTheKeyboard() {
        QFETCH(int, tabs);
        QFETCH(Qt::Key, key);
        QFETCH(QString, label);
        QFETCH(QUrl, url);
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        for (int tab = 0; tab < tabs; ++tab)
            TypeKey(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_form->findChild<QLabel*>(label)));

        TypeKey(key);

        QCOMPARE(m_urls->opened, QList<QUrl>{url});
        QVERIFY(m_form->isVisible());
    }

    void linksAreLinksToAssistiveTechnology_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QUrl>("url");
        QTest::newRow("home page") << "homePageLink" << about::HomePageUrl();
        QTest::newRow("forum") << "forumLink" << about::ForumUrl();
        QTest::newRow("bug-report mail") << "bugMailLink" << about::BugReportMailUrl();
    }
    void linksAreLinksToAssistiveTechnology() {
        QFETCH(QString, label);
        QFETCH(QUrl, url);
        auto* link = m_form->findChild<QLabel*>(label);
        // Qt owns and caches the interface, so the test must not delete it.
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(link);
        QVERIFY(node);
        QCOMPARE(node->role(), QAccessible::Link);
        QCOMPARE(node->text(QAccessible::Name), link->text());
        QCOMPARE(node->text(QAccessible::Description), link->toolTip());
        QVERIFY(node->state().focusable);

        QAccessibleActionInterface* actions = node->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        // Takes the route a screen reader would, with no mouse or key event, and must open the
        // same address as a click.
        actions->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_urls->opened, QList<QUrl>{url});
    }

    // Plain labels stay labels: the link interface answers for the link class alone.
    void otherLabelsKeepTheirRole() {
        auto* caption = m_form->findChild<QLabel*>(QStringLiteral("homePageCaption"));
        QCOMPARE(QAccessible::queryAccessibleInterface(caption)->role(), QAccessible::StaticText);
    }

    void noticeAndCloseButtonAreNamed() {
        auto* notice = m_form->findChild<QPlainTextEdit*>(QStringLiteral("notice"));
        // Just one phrase is looked for, so the rest of the notice can be reworded without
        // touching this test.
        QVERIFY(notice->toPlainText().contains(QStringLiteral("不附带任何明示或暗示的担保")));
        QCOMPARE(QAccessible::queryAccessibleInterface(notice)->text(QAccessible::Name),
                 QStringLiteral("使用提示和免责声明"));
        auto* close = m_form->findChild<QPushButton*>(QStringLiteral("closeButton"));
        QCOMPARE(close->text(), QStringLiteral("关闭(&C)"));
        // The & marks the shortcut letter in the button text and is dropped from the accessible
        // name.
        QCOMPARE(QAccessible::queryAccessibleInterface(close)->text(QAccessible::Name),
                 QStringLiteral("关闭(C)"));
    }

    // Drawn whenever a link has the focus, however it came there; compared with the same link
    // drawn without the focus.
    void aFocusedLinkShowsAFocusMark() {
        auto* link = m_form->findChild<QLabel*>(QStringLiteral("forumLink"));
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        // Taken after the window is active and while the close button has the focus, so the focus
        // is what differs between the two pictures.
        const QImage unfocused = link->grab().toImage();
        // Neither Tab nor a click is given as the reason, so a mark drawn just for keyboard focus
        // would fail here.
        link->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(link->hasFocus());
        QVERIFY(link->grab().toImage() != unfocused);
    }

  private:
    // Declared before the box so that it is destroyed after it.
    std::unique_ptr<RecordingUrlOpener> m_urls;
    std::unique_ptr<AboutDialog> m_form;
};

// Widgets need a full QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(AboutDialogTest)
#include "aboutdialog_test.moc"
