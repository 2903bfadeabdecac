#include "tools/wording/wordingdialog.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

class WordingDialogTest : public QObject {
    Q_OBJECT

  private:
    QString m_result;
    WordingDialog* m_form = nullptr;

    // Rows counted from 1, top to bottom: Chinese numerals, financial capitals, grouped digits.
    QLineEdit* edit(int row) {
        static const char* const kNames[] = {"chineseEdit", "financialEdit", "groupedEdit"};
        return m_form->findChild<QLineEdit*>(QString::fromLatin1(kNames[row - 1]));
    }
    QStringList boxes() { return {edit(1)->text(), edit(2)->text(), edit(3)->text()}; }
    void showOnce() {
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form));
        m_form->close();
    }

  private slots:
    void init() {
        m_result.clear();
        m_form = new WordingDialog([this] { return m_result; });
    }
    void cleanup() { delete m_form; }

    void layout() {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("结果转换工具"));
        QVERIFY(m_form->isModal());
        QCOMPARE(m_form->findChild<QLabel*>(QStringLiteral("financialLabel"))->text(),
                 QStringLiteral("大写转换："));
        QCOMPARE(edit(3)->geometry(), QRect(104, 96, 321, 24));
        QVERIFY(edit(1)->isReadOnly() && edit(2)->isReadOnly() && edit(3)->isReadOnly());
    }

    // Each box is named by the label beside it, which is also its buddy.
    void boxesAreNamedByTheirLabels_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("label");
        QTest::newRow("Chinese numerals") << 1 << "chineseLabel";
        QTest::newRow("financial capitals") << 2 << "financialLabel";
        QTest::newRow("grouped digits") << 3 << "groupedLabel";
    }
    void boxesAreNamedByTheirLabels() {
        QFETCH(int, row);
        QFETCH(QString, label);
        auto* caption = m_form->findChild<QLabel*>(label);
        QVERIFY(caption && !caption->text().isEmpty());
        QCOMPARE(caption->buddy(), static_cast<QWidget*>(edit(row)));
        QCOMPARE(QAccessible::queryAccessibleInterface(edit(row))->text(QAccessible::Name), caption->text());
    }

    void eachShowingReadsTheResultAgain() {
        m_result = QStringLiteral("1234.50");
        showOnce();
        QCOMPARE(boxes(), QStringList({"一千二百三十四点五零", "壹仟贰佰叁拾肆元伍角零分", "1,234.50"}));
        m_result = QStringLiteral("100100");
        showOnce();
        QCOMPARE(boxes(), QStringList({"一十万零一百", "壹拾万零壹佰元整", "100,100"}));
    }

    // setText leaves the caret at the end, which would scroll a long text to its tail.
    void longTextsShowTheirStart() {
        m_result = QStringLiteral("1234567890123456");
        m_form->show();
        m_form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_form));
        // A box reached by Tab (as the focused box is when the dialog opens again) selects its
        // whole text, which must not scroll it to the tail.
        edit(2)->setFocus(Qt::OtherFocusReason);
        edit(1)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(edit(1)->hasFocus());
        QCOMPARE(edit(1)->selectedText(), edit(1)->text());
        const auto* chinese = edit(1);
        QVERIFY(chinese->fontMetrics().horizontalAdvance(chinese->text()) > chinese->width());
        for (int row = 1; row <= 3; ++row) {
            QCOMPARE(edit(row)->cursorPosition(), 0);
            QVERIFY(edit(row)->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < edit(row)->fontMetrics().averageCharWidth());
        }
        m_form->close();
    }

    void emptyResultKeepsTheBoxes() {
        m_result = QStringLiteral("-5");
        showOnce();
        m_result.clear();
        showOnce();
        QCOMPARE(boxes(), QStringList({"负五", "<负数不能转换>", "-5"}));
    }
};

QTEST_MAIN(WordingDialogTest)
#include "wordingdialog_test.moc"
