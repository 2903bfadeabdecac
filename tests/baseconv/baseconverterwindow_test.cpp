#include "tools/baseconv/baseconverterwindow.h"

#include "ui/platform.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <vector>

namespace {

struct ShownMessage {
    QWidget* owner;
    QString text;
    QString caption;
    ui::MessageIcon icon;
};

// Handed to the window in place of real message boxes. It only stores what would be shown; a
// yes/no question is answered with no and leaves no record.
class RecordingMessages : public ui::MessageBoxes {
  public:
    void show(QWidget* owner, const QString& text, const QString& caption, ui::MessageIcon icon) override {
        shown.push_back({owner, text, caption, icon});
    }
    bool askYesNo(QWidget*, const QString&, const QString&) override { return false; }

    std::vector<ShownMessage> shown;
};

} // namespace

class BaseConverterWindowTest : public QObject {
    Q_OBJECT

  private:
    RecordingMessages* m_messages = nullptr;
    BaseConverterWindow* m_form = nullptr;

    // Rows counted from 1, top to bottom: bases 2, 8, 10, 16 and 32.
    static QString rowName(int row) {
        // The row must be 1 to 5, as the index is not checked. These names are the first half of
        // the object names, so renaming a widget makes findChild return null and the tests crash.
        static const char* const kNames[] = {"binary", "octal", "decimal", "hex", "base32"};
        return QString::fromLatin1(kNames[row - 1]);
    }
    QLineEdit* edit(int row) { return m_form->findChild<QLineEdit*>(rowName(row) + QStringLiteral("Edit")); }
    QRadioButton* radio(int row) {
        return m_form->findChild<QRadioButton*>(rowName(row) + QStringLiteral("Radio"));
    }
    QPushButton* button(const char* name) {
        return m_form->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    QStringList boxes() {
        QStringList texts;
        for (int row = 1; row <= 5; ++row) {
            texts << edit(row)->text();
        }
        return texts;
    }

  private slots:
    // Qt Test calls this before each test function and each data row, and cleanup() after it, even
    // when a check failed.
    void init() {
        m_messages = new RecordingMessages;
        m_form = new BaseConverterWindow(*m_messages);
    }
    void cleanup() {
        // The window goes first, because it was given a reference to the recorder.
        delete m_form;
        delete m_messages;
    }

    void startsWithBinaryRowCheckedAndModeless() {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("进制转换工具"));
        QVERIFY(radio(1)->isChecked());
        QVERIFY(!m_form->isModal());
        QVERIFY(m_form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(radio(5)->text(), QStringLiteral("三十二进制："));
        QCOMPARE(edit(5)->geometry(), QRect(132, 172, 193, 24));
    }

    // Each box is named by the radio button beside it; buttons by their caption.
    void boxesAndButtonsAreNamedForScreenReaders_data() {
        // The column names must match those in QFETCH, and this function is tied to its test by
        // the _data suffix.
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("name");
        QTest::newRow("binary") << "binaryEdit" << "二进制：";
        QTest::newRow("octal") << "octalEdit" << "八进制：";
        QTest::newRow("decimal") << "decimalEdit" << "十进制：";
        QTest::newRow("hex") << "hexEdit" << "十六进制：";
        QTest::newRow("base 32") << "base32Edit" << "三十二进制：";
        QTest::newRow("convert") << "convertButton" << "转换";
        QTest::newRow("clear") << "clearButton" << "清空";
    }
    void boxesAndButtonsAreNamedForScreenReaders() {
        QFETCH(QString, widget);
        QFETCH(QString, name);
        QAccessibleInterface* node =
            QAccessible::queryAccessibleInterface(m_form->findChild<QWidget*>(widget));
        // Returns from the test on failure, so the null pointer is never used below.
        QVERIFY(node);
        QCOMPARE(node->text(QAccessible::Name), name);
    }

    // The binary row is checked at the start and its box is empty, so the click changes nothing
    // and shows no message, although the decimal box is filled.
    void sourceIsTheCheckedRowNotTheFilledBox() {
        edit(3)->setText(QStringLiteral("255"));
        button("convertButton")->click();
        QCOMPARE(boxes(), QStringList({"", "", "255", "", ""}));
        QVERIFY(m_messages->shown.empty());
    }

    void convertsFromTheCheckedRow() {
        radio(1)->setChecked(true);
        edit(1)->setText(QStringLiteral("11111111"));
        // Stale text in a target box must be overwritten by the conversion.
        edit(4)->setText(QStringLiteral("old"));
        button("convertButton")->click();
        QCOMPARE(boxes(), QStringList({"11111111", "377", "255", "FF", "7V"}));
    }

    // Small letters are refused, so ff stays as typed, and the 1 in the binary box shows that
    // nothing else was cleared or converted.
    void refusalShowsTheRowsMessageAndKeepsTheBoxes() {
        radio(4)->setChecked(true);
        edit(1)->setText(QStringLiteral("1"));
        edit(4)->setText(QStringLiteral("ff"));
        button("convertButton")->click();
        QCOMPARE(boxes(), QStringList({"1", "", "", "ff", ""}));
        // Must precede front(), which is undefined on an empty vector.
        QCOMPARE(m_messages->shown.size(), std::size_t{1});
        const ShownMessage& message = m_messages->shown.front();
        QCOMPARE(message.owner, m_form);
        QCOMPARE(message.text, QStringLiteral("您输入的十六进制数有误，请检查！"));
        QCOMPARE(message.caption, QStringLiteral("错误"));
        QVERIFY(message.icon == ui::MessageIcon::Warning);
    }

    void pointTextIsNormalisedInTheSourceBox() {
        radio(3)->setChecked(true);
        edit(3)->setText(QStringLiteral("1.500"));
        button("convertButton")->click();
        QCOMPARE(boxes(), QStringList({"1.101", "1.5", "1.5", "1.5", "1.5"}));
    }

    // 101 is valid for the checked binary row, so a conversion set off by Return would fill the
    // other four boxes.
    void enterInABoxDoesNotConvert() {
        m_form->show();
        // Focus and key events need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        edit(1)->setText(QStringLiteral("101"));
        edit(1)->setFocus();
        QTest::keyClick(edit(1), Qt::Key_Return);
        QCOMPARE(boxes(), QStringList({"101", "", "", "", ""}));
    }

    void clearEmptiesAllBoxesAndKeepsTheRow() {
        radio(2)->setChecked(true);
        edit(2)->setText(QStringLiteral("777"));
        button("convertButton")->click();
        button("clearButton")->click();
        QCOMPARE(boxes(), QStringList({"", "", "", "", ""}));
        QVERIFY(radio(2)->isChecked());
    }

    // The form is used after close() and deleted in cleanup(), so closing must hide it and not
    // destroy it. The boxes and the checked row then survive to the next show().
    void closingHidesAndKeepsTheBoxes() {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        radio(5)->setChecked(true);
        edit(5)->setText(QStringLiteral("VV"));
        button("convertButton")->click();
        QVERIFY(m_form->close());
        QVERIFY(m_form->isHidden());
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        QCOMPARE(boxes(), QStringList({"1111111111", "1777", "1023", "3FF", "VV"}));
        QVERIFY(radio(5)->isChecked());
    }
};

// Supplies main() with the QApplication that widgets need. The .moc include has to follow the
// class, because a Q_OBJECT class defined in a .cpp file gets its meta-object code that way.
QTEST_MAIN(BaseConverterWindowTest)
#include "baseconverterwindow_test.moc"
