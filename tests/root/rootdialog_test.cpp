/*
 * Drives a RootDialog with simulated clicks and key presses and checks what it appends, what it
 * reports and whether it stays open. Before each test init builds a fresh dialog on two recorders:
 * a message service that stores what it is asked to show, and a callback that collects the
 * appended text. Most tests fill the two boxes, press something, then compare the recorders with
 * the dialog's visibility and result code. The tests of drawing and placement read pixels and
 * geometry instead, so they first wait until the window is exposed.
 */
#include "tools/root/rootdialog.h"

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <stdexcept>
#include <vector>

namespace {

// The arguments of one show call. The owner is kept only to compare its address with the dialog
// that should have raised the message.
struct Shown {
    QWidget* owner;
    QString text;
    QString caption;
    ui::MessageIcon icon;
};

// Returns at once instead of waiting for a user, so a simulated click comes back to the test,
// which can then inspect the message. A yes/no question is answered with no and leaves no entry in
// the list.
class RecordingMessages final : public ui::MessageBoxes {
  public:
    void show(QWidget* owner, const QString& text, const QString& caption, ui::MessageIcon icon) override {
        shown.push_back({owner, text, caption, icon});
    }
    bool askYesNo(QWidget*, const QString&, const QString&) override { return false; }
    std::vector<Shown> shown;
};

// The dark pixels of `image` in 8-connected groups; a sign that reads as one mark is one group.
int DarkGroups(const QImage& image) {
    const int width = image.width();
    const int height = image.height();
    // Grey runs from 0 to 255 and the lower half counts as dark, so the softened edge of a stroke
    // belongs to it only where it is dark enough.
    auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
    // One flag per pixel, row after row: in an image 10 wide, the pixel (3, 2) has index 2 * 10 +
    // 3 = 23.
    std::vector<bool> seen(static_cast<size_t>(width * height), false);
    int groups = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!dark(x, y) || seen[y * width + x])
                continue;
            // A dark pixel not seen yet cannot touch an earlier group, because the fill below
            // marks a whole group before the scan goes on.
            ++groups;
            // An explicit stack holds the pixels still to expand, so a large mark does not deepen
            // the call stack.
            std::vector<QPoint> pending{QPoint(x, y)};
            // Pixels are marked when pushed, not when popped; otherwise several neighbours could
            // push the same one again.
            seen[y * width + x] = true;
            while (!pending.empty()) {
                const QPoint at = pending.back();
                pending.pop_back();
                // The diagonal steps keep a slanted stroke in one piece. The step (0, 0) is the
                // pixel itself, which is already marked and so is skipped.
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = at.x() + dx;
                        const int ny = at.y() + dy;
                        // The bounds must be tested first, since the flag and pixel lookups after
                        // them need a position inside the image. From x = 0 the step dx = -1 gives
                        // nx = -1.
                        if (nx < 0 || ny < 0 || nx >= width || ny >= height || seen[ny * width + nx] || !dark(nx, ny))
                            continue;
                        seen[ny * width + nx] = true;
                        pending.push_back(QPoint(nx, ny));
                    }
                }
            }
        }
    }
    return groups;
}

} // namespace

class RootDialogTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this before each test function and each data row, so no text or message
    // carries over from one to the next.
    void init() {
        m_messages = std::make_unique<RecordingMessages>();
        m_appended.clear();
        m_form =
            std::make_unique<RootDialog>(*m_messages, [this](const QString& text) { m_appended << text; });
        m_index = m_form->findChild<QLineEdit*>(QStringLiteral("indexEdit"));
        m_radicand = m_form->findChild<QLineEdit*>(QStringLiteral("radicandEdit"));
        m_ok = m_form->findChild<QPushButton*>(QStringLiteral("okButton"));
        m_back = m_form->findChild<QPushButton*>(QStringLiteral("backButton"));
        // A failed check here makes Qt Test skip the test function, so the tests can use these
        // four pointers without checking them again.
        QVERIFY(m_index && m_radicand && m_ok && m_back);
        m_form->show();
    }
    // The dialog goes before the next init replaces the recorder it was built on. The widget
    // pointers taken from it are invalid from here until init looks them up again.
    void cleanup() { m_form.reset(); }

    // The sign is one stroke from the tick beside the index box to the end of the bar over the
    // radicand box, and the bar covers the whole box.
    void rootSignIsOneMarkOverTheRadicand() {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        auto* sign = m_form->findChild<QWidget*>(QStringLiteral("rootSign"));
        QVERIFY(sign != nullptr);
        // The image counts from the sign's own corner while the geometries count from the
        // parent's, hence the subtraction of bar.left() and bar.top() below.
        const QImage image = sign->grab().toImage();
        QCOMPARE(DarkGroups(image), 1);
        const QRect radicand = m_radicand->geometry();
        const QRect bar = sign->geometry();
        // QRect::right() is left + width - 1, so a box at 100 that is 50 wide ends at 149, and the
        // bar may stop at 148 at the earliest.
        QVERIFY(bar.left() < radicand.left() && bar.right() >= radicand.right() - 1);
        QVERIFY(bar.top() < radicand.top());
        // Dark along the bar, just above the radicand box, from its left edge to its right.
        const int barRow = radicand.top() - bar.top() - 4;
        // Every tenth pixel is enough here, as a full break between two samples would already have
        // given a second group above.
        for (int x = radicand.left() - bar.left(); x < radicand.right() - bar.left(); x += 10)
            QVERIFY2(qGray(image.pixel(x, barRow)) < 128, qPrintable(QString::number(x)));
    }

    void refusesAnEmptyBox_data() {
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("radicand");
        QTest::newRow("radicand empty") << "3"
                                        << "";
        QTest::newRow("index empty") << ""
                                     << "8";
        QTest::newRow("both empty") << ""
                                    << "";
    }
    void refusesAnEmptyBox() {
        QFETCH(QString, index);
        QFETCH(QString, radicand);
        m_index->setText(index);
        m_radicand->setText(radicand);

        QTest::mouseClick(m_ok, Qt::LeftButton);

        // The count is compared before front() is called, which needs a non-empty list; a failed
        // QCOMPARE leaves the test function.
        QCOMPARE(m_messages->shown.size(), size_t{1});
        const Shown& box = m_messages->shown.front();
        QCOMPARE(box.owner, m_form.get());
        QCOMPARE(box.text, QStringLiteral("您没有完整填写所需内容！"));
        QCOMPARE(box.caption, QStringLiteral("注意！"));
        QVERIFY(box.icon == ui::MessageIcon::Warning);
        // A refusal must cost the user nothing: no text is appended, the dialog stays up and both
        // boxes keep what was typed.
        QVERIFY(m_appended.isEmpty());
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_index->text(), index);
        QCOMPARE(m_radicand->text(), radicand);
    }

    // The index already holds round brackets, so the exponent around it takes square ones, while
    // the plain radicand 9 takes round ones.
    void okAppendsTheRootTextAndCloses() {
        m_index->setText(QStringLiteral("(1+1)"));
        m_radicand->setText(QStringLiteral("9"));

        QTest::mouseClick(m_ok, Qt::LeftButton);

        QCOMPARE(m_appended, QStringList{QStringLiteral("(9)^[1/(1+1)]")});
        QVERIFY(m_messages->shown.empty());
        QVERIFY(!m_form->isVisible());
        QCOMPARE(m_form->result(), int(QDialog::Accepted));
    }

    void aFailureWhileAppendingIsReportedAndTheDialogStays() {
        // The callback is handed over at construction, so a throwing one needs its own dialog. It
        // shares the recorder with the dialog from init, which stays open and untouched.
        RootDialog failing(*m_messages, [](const QString&) { throw std::runtime_error("Out of memory"); });
        failing.show();
        failing.findChild<QLineEdit*>(QStringLiteral("indexEdit"))->setText(QStringLiteral("3"));
        failing.findChild<QLineEdit*>(QStringLiteral("radicandEdit"))->setText(QStringLiteral("8"));

        QTest::mouseClick(failing.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);

        QCOMPARE(m_messages->shown.size(), size_t{1});
        // The owner tells the two open dialogs apart. The expected text is the exception's own
        // with a full stop added.
        QCOMPARE(m_messages->shown.front().owner, &failing);
        QCOMPARE(m_messages->shown.front().text, QStringLiteral("Out of memory."));
        QCOMPARE(m_messages->shown.front().caption, QStringLiteral("Velmora"));
        QVERIFY(m_messages->shown.front().icon == ui::MessageIcon::Error);
        QVERIFY(failing.isVisible());
    }

    // The rows carry object names rather than pointers, because Qt Test runs this function before
    // init builds the dialog a row will use.
    void enterInEitherBoxActsAsOk_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("index box") << "indexEdit";
        QTest::newRow("radicand box") << "radicandEdit";
    }
    void enterInEitherBoxActsAsOk() {
        QFETCH(QString, box);
        m_index->setText(QStringLiteral("3"));
        m_radicand->setText(QStringLiteral("8"));

        QTest::keyClick(m_form->findChild<QLineEdit*>(box), Qt::Key_Return);

        QCOMPARE(m_appended, QStringList{QStringLiteral("(8)^(1/3)")});
        QVERIFY(!m_form->isVisible());
    }

    // QDialog closes on Escape by default, so this holds the dialog to the opposite: the key
    // neither hides it nor clears the box.
    void escapeLeavesTheDialogOpen() {
        m_index->setText(QStringLiteral("3"));
        QTest::keyClick(m_index, Qt::Key_Escape);
        QVERIFY(m_form->isVisible());
        QCOMPARE(m_index->text(), QStringLiteral("3"));
    }

    void backLeavesTheExpressionAlone() {
        m_index->setText(QStringLiteral("3"));
        m_radicand->setText(QStringLiteral("8"));

        QTest::mouseClick(m_back, Qt::LeftButton);

        QVERIFY(m_appended.isEmpty());
        QVERIFY(m_messages->shown.empty());
        QVERIFY(!m_form->isVisible());
        // Rejected is 0, which is also the result before any answer, so it is the visibility check
        // that proves the button closed the dialog.
        QCOMPARE(m_form->result(), int(QDialog::Rejected));
    }

    void nextOpeningShowsEmptyBoxesWithTheFocusInTheIndex_data() {
        QTest::addColumn<QString>("leaveBy");
        QTest::newRow("after ok") << "okButton";
        QTest::newRow("after back") << "backButton";
        QTest::newRow("after title-bar close") << "close";
    }
    void nextOpeningShowsEmptyBoxesWithTheFocusInTheIndex() {
        QFETCH(QString, leaveBy);
        // Both boxes need text here, or the OK row would be refused and the dialog would stay
        // open.
        m_index->setText(QStringLiteral("2"));
        m_radicand->setText(QStringLiteral("2"));
        if (leaveBy == QLatin1String("close")) {
            m_form->close();
        } else {
            QTest::mouseClick(m_form->findChild<QPushButton*>(leaveBy), Qt::LeftButton);
        }
        QVERIFY(!m_form->isVisible());
        // The focus is put in the wrong box on purpose, so the next opening has to move it to the
        // index itself.
        m_radicand->setFocus();

        m_form->show();
        m_form->activateWindow();
        // QApplication::focusWidget() gives a widget only while one of the application's windows
        // is active, so activation is awaited before the focus is checked.
        QVERIFY(QTest::qWaitForWindowActive(m_form.get()));

        QVERIFY(m_index->text().isEmpty());
        QVERIFY(m_radicand->text().isEmpty());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_index));
    }

    void boxesAndButtonsAreNamedForScreenReaders_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QAccessible::Role>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("index box") << "indexEdit" << QAccessible::EditableText << "根指数";
        QTest::newRow("radicand box") << "radicandEdit" << QAccessible::EditableText << "被开方数";
        QTest::newRow("ok") << "okButton" << QAccessible::Button << "确定";
        QTest::newRow("back") << "backButton" << QAccessible::Button << "返回";
    }
    void boxesAndButtonsAreNamedForScreenReaders() {
        QFETCH(QString, widget);
        QFETCH(QAccessible::Role, role);
        QFETCH(QString, name);
        // This is the interface a screen reader would query, so the role and name are checked as
        // assistive tools receive them, not through widget properties.
        QAccessibleInterface* node =
            QAccessible::queryAccessibleInterface(m_form->findChild<QWidget*>(widget));
        QVERIFY(node);
        QCOMPARE(node->role(), role);
        QCOMPARE(node->text(QAccessible::Name), name);
    }

    // Each opening puts the dialog's client area centred on the screen, where the first opening
    // put it, even after the user moved it. Under a window manager the frame becomes known only
    // after an opening or two, which is where a frame-based placement drifts down.
    void opensAtTheSamePlaceEveryTime() {
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
        const QRect first = m_form->geometry();
        const QRect screen = m_form->screen()->availableGeometry();
        // One pixel is allowed for rounding: a screen 801 wide has its centre at 400, while a
        // dialog 300 wide placed at 250 has its centre at 399.
        QVERIFY2(qAbs(first.center().x() - screen.center().x()) <= 1 &&
                     qAbs(first.center().y() - screen.center().y()) <= 1,
                 qPrintable(QStringLiteral("opened at %1,%2 on a screen centred at %3,%4")
                                .arg(first.center().x())
                                .arg(first.center().y())
                                .arg(screen.center().x())
                                .arg(screen.center().y())));
        for (int opening = 2; opening <= 3; ++opening) {
            QTest::mouseClick(m_back, Qt::LeftButton);
            QVERIFY(!m_form->isVisible());
            // Moved while hidden, so a dialog that merely came back where it was last would fail
            // the comparison.
            m_form->move(first.topLeft() + QPoint(40, 60));

            m_form->show();
            QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));

            // Polled, since a window manager may still move the window after it is exposed. The
            // widget and its native window keep separate geometries, and both must settle on the
            // first place.
            QTRY_COMPARE(m_form->geometry(), first);
            QTRY_COMPARE(m_form->windowHandle()->geometry(), first);
        }
    }

  private:
    // Declared before m_form, as is m_appended, so that the dialog is destroyed before the objects
    // it reports to.
    std::unique_ptr<RecordingMessages> m_messages;
    QStringList m_appended;
    std::unique_ptr<RootDialog> m_form;
    // These four belong to the dialog and must not be deleted here.
    QLineEdit* m_index = nullptr;
    QLineEdit* m_radicand = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_back = nullptr;
};

// The Q_OBJECT class is defined in a .cpp file, so the code moc makes for it has to be included
// below.
QTEST_MAIN(RootDialogTest)
#include "rootdialog_test.moc"
