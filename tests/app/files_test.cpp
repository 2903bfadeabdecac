// Expression files, results files and the settings file, through the window and through the
// routines beneath it, with small GBK fixtures.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include "app/settings.h"
#include "app/textconv.h"
#include "eval/evaluator.h"
#include "harness.h"

namespace {

// These four constants have the form "caption|text", as MessageBoxes::texts() joins them, so one
// comparison checks both parts of a box.
const QString kFailed = QStringLiteral("注意|算式不符合要求，请检查算式！");
const QString kImported = QStringLiteral("信息|算式文件已经成功导入！");
const QString kComputed = QStringLiteral("信息|全部算式已经计算完毕！");
const QString kSaved = QStringLiteral("信息|保存计算结果文件成功！");

QByteArray Gbk(const QString& text) {
    // encode() returns a proxy that does its work only when converted. The conversion to
    // QByteArray happens within this statement, while the temporary encoder still exists.
    return QStringEncoder("GBK").encode(text);
}

// A failed check here records the failure but leaves only this helper, not the calling test. No
// text mode is used, so CR LF and GBK bytes reach the disk unchanged, and the file is closed on
// return.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Sets or unsets an environment variable for one test and puts the old state back.
class ScopedEnvironment {
public:
    // Keeps "was it set" apart from the old value, because a variable that is unset and one that
    // is set but empty both read as an empty array.
    explicit ScopedEnvironment(const char* name)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {}
    // Runs on every way out of the test, including the early return of a failed check, so later
    // tests find the old environment.
    ~ScopedEnvironment() {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    void set(const QByteArray& value) { qputenv(m_name, value); }
    void unset() { qunsetenv(m_name); }

private:
    // Only the pointer is kept, so the name has to outlive the object; the callers pass string
    // literals.
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// A missing or unreadable file gives the same empty array as an empty file. The tests therefore
// compare against the content they expect and do not use this to ask whether a file exists.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

class FilesTest : public QObject {
    Q_OBJECT
  private slots:
    void readExpressionLines_data();
    void readExpressionLines();
    void resultsFileKeepsGoingOnUnmappableCharacters();
    void ioErrorTexts_data();
    void ioErrorTexts();
    void errorMessageText_data();
    void errorMessageText();

    void importChoosesFile();
    void importCancelled();
    void computeList();
    void computeListGoesOnAfterFailures();
    void computeListShowsItsProgressBehindEachMessage();
    void computeListReadsFileAfresh();
    void computeListOfDeletedFileIsSilent();
    void computeListOfResultsFileFails();
    void computeListReadFailure();

    void exportNames_data();
    void exportNames();
    void exportAsksOnceBeforeReplacing_data();
    void exportAsksOnceBeforeReplacing();
    void exportFailureReported();
    void exportIntoMissingFolder();

    void readPrecision_data();
    void readPrecision();
    void writePrecision_data();
    void writePrecision();
    void closeWritesSettings();
    void typedPrecisionWrittenOnClose();
    void unwritableSettingsReportedAndWindowCloses();
    void userConfigFolder_data();
    void userConfigFolder();
    void settingsPlace_data();
    void settingsPlace();
    void savingCreatesTheConfigFolder();
};

// Besides line splitting, the rows settle how the encoding is chosen: a UTF-8 mark or bytes that
// are valid UTF-8 make the file UTF-8, otherwise all of it is read as GBK.
void FilesTest::readExpressionLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("LF and CR LF, empty lines skipped")
        << QByteArray("1+2=\r\n\r\n3\n\n4") << QStringList{"1+2=", "3", "4"};
    QTest::newRow("lone CR dropped") << QByteArray("1\r+2\r\n") << QStringList{"1+2"};
    // The byte 0x1A cuts off everything behind it: "2" in front of it still counts as a line, "3"
    // is never seen.
    QTest::newRow("Ctrl+Z ends the file") << QByteArray("1\n2\x1A\n3\n") << QStringList{"1", "2"};
    QTest::newRow("spaces are not empty") << QByteArray("  \n") << QStringList{"  "};
    QTest::newRow("GBK decoded") << Gbk(QStringLiteral("3×4\r\n（1＋2）"))
                                 << QStringList{QStringLiteral("3×4"), QStringLiteral("（1＋2）")};
    // 0x81 opens a two-byte GBK character, but a line feed cannot be its second byte. The lead
    // byte alone becomes U+FFFD and the line feed still ends the line, so "2" is not swallowed.
    QTest::newRow("broken lead byte keeps the next line")
        << QByteArray("1\x81\n2\n") << QStringList{QStringLiteral("1\uFFFD"), "2"};
    // The literals are split because a hexadecimal escape takes every hexadecimal digit that
    // follows: written in one piece, "\x97" and "4" would read as the single escape \x974.
    QTest::newRow("UTF-8 mark: a UTF-8 file, the mark no character")
        << QByteArray("\xEF\xBB\xBF"
                      "1\n3\xC3\x97"
                      "4")
        << QStringList{"1", QStringLiteral("3×4")};
    QTest::newRow("valid UTF-8 with a non-ASCII character is UTF-8")
        << QByteArray("1+1\r\n3\xC3\x97"
                      "4\r\n")
        << QStringList{"1+1", QStringLiteral("3×4")};
    // The bytes C3 97 are × in UTF-8 but 脳 in GBK. A1 C1 in the second line is × in GBK and
    // invalid in UTF-8, so the choice falls on GBK for the whole file and the first line reads
    // 3脳4.
    QTest::newRow("one GBK character makes the whole file GBK")
        << QByteArray("3\xC3\x97"
                      "4\n3\xA1\xC1"
                      "4\n")
        << QStringList{QStringLiteral("3脳4"), QStringLiteral("3×4")};
}

void FilesTest::readExpressionLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(app::ReadExpressionLines(bytes), lines);
}

void FilesTest::resultsFileKeepsGoingOnUnmappableCharacters() {
    // GBK has no emoji: the character becomes one "?" and the rest of the line still follows.
    // Every line ends in CR LF, the last one too.
    const QByteArray bytes = app::EncodeResultsFile({QStringLiteral("3×4=12.00"), QStringLiteral("😀=1")});
    QCOMPARE(bytes, QByteArray("3\xA1\xC1"
                               "4=12.00\r\n?=1\r\n"));
}

// Two different codes, EACCES and EROFS, share one text. A code without a text of its own falls
// back to its number, built from the EIO constant because the value belongs to the platform.
void FilesTest::ioErrorTexts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << ENOENT << "File not found";
    QTest::newRow("permission") << EACCES << "File access denied";
    QTest::newRow("read-only file system") << EROFS << "File access denied";
    QTest::newRow("descriptors") << EMFILE << "Too many open files";
    QTest::newRow("space") << ENOSPC << "Disk full";
    QTest::newRow("anything else") << EIO << QString("I/O error %1").arg(EIO);
}

void FilesTest::ioErrorTexts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QCOMPARE(app::IoErrorText(code), text);
}

// A point is added when the last character sorts above "." (0x2E). "5" is 0x35 and gains one; "!"
// is 0x21 and the quote 0x27, so they stay as they are, as does a text that already ends in a
// point. An empty text stays empty.
void FilesTest::errorMessageText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gains a point") << "Disk full"
                                          << "Disk full.";
    QTest::newRow("point kept single") << "Done."
                                       << "Done.";
    QTest::newRow("exclamation sorts below") << "Stop!"
                                             << "Stop!";
    QTest::newRow("quote sorts below") << "'x' is bad'"
                                       << "'x' is bad'";
    QTest::newRow("digit sorts above") << "I/O error 5"
                                       << "I/O error 5.";
    QTest::newRow("empty") << ""
                           << "";
}

void FilesTest::errorMessageText() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(app::ErrorMessageText(text), shown);
}

void FilesTest::importChoosesFile() {
    Harness window;
    // The file is never written, and the import still succeeds: importing stores the chosen path,
    // and the missing file goes unnoticed until the list is computed.
    window.desktop.dialogs.openAnswer = window.path("list.txt");
    window.action("importAction")->trigger();
    QCOMPARE(window.form->expressionFilePath(), window.path("list.txt"));
    QVERIFY(window.action("computeFileAction")->isEnabled());
    QCOMPARE(window.desktop.messages.texts(), QStringList{kImported});
    QCOMPARE(window.desktop.messages.shown.front().icon, ui::MessageIcon::Information);
    QCOMPARE(window.desktop.dialogs.titles, QStringList{QStringLiteral("Velmora - 请选择要打开的算式文件")});
    QCOMPARE(window.desktop.dialogs.filters, QStringList{QStringLiteral("文本文件(*.txt)")});
}

void FilesTest::importCancelled() {
    Harness window;
    // No openAnswer was given, so the fake dialog returns a null string, as on a cancel. No path
    // is kept, the compute command stays disabled and no box appears.
    window.action("importAction")->trigger();
    QVERIFY(window.form->expressionFilePath().isEmpty());
    QVERIFY(!window.action("computeFileAction")->isEnabled());
    QVERIFY(window.desktop.messages.shown.isEmpty());
}

void FilesTest::computeList() {
    Harness window;
    // Covers three things at once: a closing "=" is accepted, the empty line gives neither a
    // result nor an error, and × is read from GBK.
    WriteFile(window.path("list.txt"), Gbk(QStringLiteral("1+2=\r\n\r\n3×4")));
    window.desktop.dialogs.openAnswer = window.path("list.txt");
    window.action("importAction")->trigger();
    // Drops the import's own message, so the comparison below sees the boxes of the run alone.
    window.desktop.messages.shown.clear();
    window.action("computeFileAction")->trigger();
    // The history shows the newest line first, so the file's last expression stands on top. The
    // closing "=" is not doubled: "1+2=" is listed as "1+2=3.00".
    QCOMPARE(window.lines(), (QStringList{QStringLiteral("3×4=12.00"), "1+2=3.00"}));
    QCOMPARE(window.desktop.messages.texts(), QStringList{kComputed});
    // The result box and the clipboard hold the last expression's result, and the expression box
    // is left empty after a success.
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("12.00"));
    QCOMPARE(window.desktop.clipboard.text, QStringLiteral("12.00"));
    QCOMPARE(window.expressionEdit()->text(), QString());
}

void FilesTest::computeListGoesOnAfterFailures() {
    Harness window;
    // Five lines, two of them good. The open bracket gets its own message, the line of spaces and
    // "1+x=" get the general one, and the closing message follows even after failures: four boxes
    // in all.
    WriteFile(window.path("list.txt"), QByteArray("1\n(1+2\n   \n2\n1+x="));
    window.desktop.dialogs.openAnswer = window.path("list.txt");
    window.action("importAction")->trigger();
    window.desktop.messages.shown.clear();
    window.action("computeFileAction")->trigger();
    QCOMPARE(window.desktop.messages.texts(),
             (QStringList{app::toUi(eval::kCaptionNotice) + u'|' + app::toUi(eval::kRoundBracketsMessage),
                          kFailed, kFailed, kComputed}));
    // Failed lines leave no trace in the history.
    QCOMPARE(window.lines(), (QStringList{"2=2.00", "1=1.00"}));
    // The last line failed, so its expression stays in the box for correction, without the closing
    // "=".
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("1+x"));
}

// While a run's message box is open the user sees the window: it must show what the run has done
// up to that line, and after the run the expression box undoes to the last line, as after typing it.
void FilesTest::computeListShowsItsProgressBehindEachMessage() {
    Harness window;
    WriteFile(window.path("list.txt"), QByteArray("1\n1+x=\n2\n(3\n4="));
    window.desktop.dialogs.openAnswer = window.path("list.txt");
    window.action("importAction")->trigger();
    window.desktop.messages.shown.clear();
    QStringList seen;
    // Called from inside show(), at the moment a user would have the box in front of the window.
    // Each entry holds expression, result, clipboard and history, separated by bars.
    window.desktop.messages.whileShown = [&] {
        seen.append(window.expressionEdit()->text() + u'|' + window.resultEdit()->text() + u'|' +
                    window.desktop.clipboard.text + u'|' + window.lines().join(u','));
    };
    window.action("computeFileAction")->trigger();
    // At the first box "1" is done and "1+x" has failed, so the result is still 1.00. At the
    // second "2" is done and "(3" has failed. The third is the closing message: "4" is done and
    // the expression box is empty, so the entry starts with a bar.
    QCOMPARE(seen, (QStringList{"1+x|1.00|1.00|1=1.00", "(3|2.00|2.00|2=2.00,1=1.00",
                                "|4.00|4.00|4=4.00,2=2.00,1=1.00"}));
    QCOMPARE(window.resultEdit()->selectedText(), QStringLiteral("4.00"));
    // With the expression box empty there is nothing to calculate or clear, so both commands are
    // disabled.
    QVERIFY(!window.action("calculateAction")->isEnabled());
    QVERIFY(!window.button("clearExpressionButton")->isEnabled());
    // One undo brings back the last expression, already without its "=".
    window.expressionEdit()->undo();
    QCOMPARE(window.expressionEdit()->text(), QStringLiteral("4"));
}

void FilesTest::computeListReadsFileAfresh() {
    Harness window;
    WriteFile(window.path("list.txt"), QByteArray("1\n"));
    window.desktop.dialogs.openAnswer = window.path("list.txt");
    window.action("importAction")->trigger();
    window.action("computeFileAction")->trigger();
    // The same path now holds other content. Computing again without a new import has to see it,
    // so the window may keep the path but not the lines it read earlier.
    WriteFile(window.path("list.txt"), QByteArray("5\n"));
    window.action("computeFileAction")->trigger();
    // The second run adds to the history and does not replace it.
    QCOMPARE(window.lines(), (QStringList{"5=5.00", "1=1.00"}));
}

void FilesTest::computeListOfDeletedFileIsSilent() {
    Harness window;
    WriteFile(window.path("list.txt"), QByteArray("1\n"));
    window.desktop.dialogs.openAnswer = window.path("list.txt");
    window.action("importAction")->trigger();
    // Removed between import and computing. The run then ends without any box, not even the
    // closing message, whereas a file that exists but cannot be read is reported.
    QVERIFY(QFile::remove(window.path("list.txt")));
    window.desktop.messages.shown.clear();
    window.action("computeFileAction")->trigger();
    QVERIFY(window.desktop.messages.shown.isEmpty());
    QVERIFY(window.lines().isEmpty());
}

void FilesTest::computeListOfResultsFileFails() {
    Harness window;
    window.calculate("1");
    window.calculate("2");
    // Exports first, then imports the same file as a list of expressions. Its lines, such as
    // "1=1.00", have text behind the "=" and so are not valid expressions.
    window.desktop.dialogs.saveAnswer = window.path("out.txt");
    window.action("exportAction")->trigger();
    window.desktop.dialogs.openAnswer = window.path("out.txt");
    window.action("importAction")->trigger();
    window.desktop.messages.shown.clear();
    window.action("computeFileAction")->trigger();
    QCOMPARE(window.desktop.messages.texts(), (QStringList{kFailed, kFailed, kComputed}));
    // Only the two lines calculated by hand at the start remain.
    QCOMPARE(window.lines().size(), 2);
}

void FilesTest::computeListReadFailure() {
    Harness window;
    WriteFile(window.path("list.txt"), QByteArray("1\n"));
    window.desktop.dialogs.openAnswer = window.path("list.txt");
    window.action("importAction")->trigger();
    window.desktop.messages.shown.clear();
    // Set after the import, so the fault meets the run itself. The file exists on disk; only
    // reading it throws.
    window.files.readError = EACCES;
    window.action("computeFileAction")->trigger();
    // The run stops with the error text for EACCES, closed with a point, under the program's name
    // as caption. The closing message of a finished run does not follow.
    QCOMPARE(window.desktop.messages.texts(), QStringList{QStringLiteral("Velmora|File access denied.")});
    QCOMPARE(window.desktop.messages.shown.front().icon, ui::MessageIcon::Error);
    QVERIFY(window.lines().isEmpty());
}

void FilesTest::exportNames_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("suffix added") << QStringLiteral("结果") << QStringLiteral("结果.txt");
    // ".TXT" does not count as the suffix, so a second one is added; only a lower-case ".txt" is
    // kept as typed.
    QTest::newRow("suffix compared case-sensitively") << "a.TXT"
                                                      << "a.TXT.txt";
    QTest::newRow("suffix kept") << "b.txt"
                                 << "b.txt";
}

void FilesTest::exportNames() {
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    Harness window;
    window.calculate("1");
    window.calculate(QStringLiteral("3×4"));
    window.desktop.dialogs.saveAnswer = window.path(chosen);
    window.desktop.messages.shown.clear();
    window.action("exportAction")->trigger();
    // The file lists the oldest calculation first, the reverse of the window, and is written in
    // GBK with CR LF line ends.
    QCOMPARE(ReadFile(window.path(written)), QByteArray("1=1.00\r\n3\xA1\xC1"
                                                        "4=12.00\r\n"));
    QCOMPARE(window.desktop.messages.texts(), QStringList{kSaved});
    // No such file existed, so nothing is asked.
    QVERIFY(window.desktop.messages.asked.isEmpty());
    QCOMPARE(window.desktop.dialogs.titles, QStringList{QStringLiteral("Velmora - 请输入要保存的文件名")});
    QCOMPARE(window.desktop.dialogs.filters, QStringList{QStringLiteral("文本文件(*.txt)")});
}

// Both names lead to c.txt. The question therefore has to look at the final name, after the suffix
// is added: a check of "c" alone would find no file and replace c.txt unasked.
void FilesTest::exportAsksOnceBeforeReplacing_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("suffix added") << "c";
    QTest::newRow("suffix typed") << "c.txt";
}

void FilesTest::exportAsksOnceBeforeReplacing() {
    QFETCH(QString, typed);
    Harness window;
    window.calculate("1");
    WriteFile(window.path("c.txt"), QByteArray("old"));
    // reopenAnswers stays empty, so a save dialog opened again with a name after the refusal would
    // be cancelled by the fake.
    window.desktop.dialogs.saveAnswer = window.path(typed);
    window.desktop.messages.shown.clear();

    // First round: the user declines. The old content stays, no success or error box appears, and
    // the question was put once.
    window.desktop.messages.answers = {false};
    window.action("exportAction")->trigger();
    QCOMPARE(ReadFile(window.path("c.txt")), QByteArray("old"));
    QVERIFY(window.desktop.messages.shown.isEmpty());
    QCOMPARE(window.desktop.messages.asked.size(), 1);
    // The question names the file with its added suffix but without the folder.
    QCOMPARE(window.desktop.messages.asked.front().text, QStringLiteral("文件“c.txt”已存在，要替换它吗？"));
    QCOMPARE(window.desktop.messages.asked.front().caption, QStringLiteral("注意"));
    QCOMPARE(window.desktop.messages.asked.front().owner, window.form.get());

    window.desktop.messages.answers = {true};
    window.action("exportAction")->trigger();
    // The fake never clears its list, so 2 means one question in each round.
    QCOMPARE(window.desktop.messages.asked.size(), 2);
    QCOMPARE(ReadFile(window.path("c.txt")), QByteArray("1=1.00\r\n"));
    QCOMPARE(window.desktop.messages.texts(), QStringList{kSaved});
}

void FilesTest::exportFailureReported() {
    Harness window;
    window.calculate("1");
    WriteFile(window.path("d.txt"), QByteArray("old"));
    window.desktop.dialogs.saveAnswer = window.path("d.txt");
    window.desktop.messages.shown.clear();
    // The replacement has to be agreed to, or the export would end before it tries to write.
    window.desktop.messages.answers = {true};
    // The fake throws before anything reaches the disk. The old content checked below thus shows
    // that the window does not delete or empty the file ahead of the write.
    window.files.writeError = ENOSPC;
    window.action("exportAction")->trigger();
    QCOMPARE(window.desktop.messages.texts(), QStringList{QStringLiteral("Velmora|Disk full.")});
    QCOMPARE(ReadFile(window.path("d.txt")), QByteArray("old"));
}

void FilesTest::exportIntoMissingFolder() {
    Harness window;
    window.calculate("1");
    // No error is injected here: the missing folder makes the real write fail. An export does not
    // create folders, unlike saving the settings.
    window.desktop.dialogs.saveAnswer = window.path("missing/e.txt");
    window.desktop.messages.shown.clear();
    window.action("exportAction")->trigger();
    QCOMPARE(window.desktop.messages.texts(), QStringList{QStringLiteral("Velmora|File not found.")});
}

// The precision runs from 0 to 10 with 2 as default. A number outside is moved to the nearer end,
// 15 to 10 and -3 to 0, while a missing or unreadable value gives 2.
void FilesTest::readPrecision_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("shown");
    // QByteArray() is null and QByteArray("") is only empty, so the first two rows hand the
    // harness different inputs.
    QTest::newRow("missing file") << QByteArray() << "2";
    QTest::newRow("empty file") << QByteArray("") << "2";
    QTest::newRow("in range") << QByteArray("[Settings]\nfs=7\n") << "7";
    QTest::newRow("above range") << QByteArray("[Settings]\nfs=15\n") << "10";
    QTest::newRow("below range") << QByteArray("[Settings]\r\nfs=-3\r\n") << "0";
    QTest::newRow("not a number") << QByteArray("[Settings]\nfs=abc\n") << "2";
    QTest::newRow("hexadecimal") << QByteArray("[Settings]\nfs=0x5\n") << "5";
    QTest::newRow("names ignore case and spaces") << QByteArray("[settings]\n FS = 4 \n") << "4";
    // A key counts only under [Settings]; the 5 under [Other] is ignored.
    QTest::newRow("key in another section") << QByteArray("[Other]\nfs=5\n[Settings]\nx=1\n") << "2";
}

void FilesTest::readPrecision() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, shown);
    Harness window(settings);
    QCOMPARE(window.precisionBox()->text(), shown);
    // Even a broken value is replaced silently; the user sees no box at start.
    QVERIFY(window.desktop.messages.shown.isEmpty());
}

void FilesTest::writePrecision_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("new file") << QByteArray() << 2 << QByteArray("[Settings]\nfs=2\n");
    // Only the fs line under [Settings] changes. It is rewritten whole, so the spelling "FS = 7"
    // and the remark behind it go, while the fs under [Other], the order of lines and the CR LF
    // ends stay.
    QTest::newRow("value replaced, all else kept")
        << QByteArray("; notes\r\n[Other]\r\nfs = 9\r\n[Settings]\r\nname=x\r\nFS = 7 ; old\r\nafter=1\r\n")
        << 3 << QByteArray("; notes\r\n[Other]\r\nfs = 9\r\n[Settings]\r\nname=x\r\nfs=3\r\nafter=1\r\n");
    // The new key goes behind the section's last filled line, in front of the blank line that
    // separates it from [Other].
    QTest::newRow("key added to its section")
        << QByteArray("[Settings]\r\nname=x\r\n\r\n[Other]\r\nk=v\r\n") << 15
        << QByteArray("[Settings]\r\nname=x\r\nfs=15\r\n\r\n[Other]\r\nk=v\r\n");
    // The old text has no line end, so one is added first; otherwise the new section header would
    // run on behind "k=v".
    QTest::newRow("section added after text without line end")
        << QByteArray("[Other]\nk=v") << -3 << QByteArray("[Other]\nk=v\n[Settings]\nfs=-3\n");
    // The opposite case: a replaced last line does not gain a line end it did not have.
    QTest::newRow("last line without line end")
        << QByteArray("[Settings]\nfs=1") << 4 << QByteArray("[Settings]\nfs=4");
}

void FilesTest::writePrecision() {
    QFETCH(QByteArray, before);
    QFETCH(int, precision);
    QFETCH(QByteArray, after);
    QCOMPARE(app::WritePrecisionSetting(before, precision), after);
    // Writing stores the number as given and reading limits it: 15 is in the file but reads as 10,
    // and -3 reads as 0.
    QCOMPARE(app::ReadPrecisionSetting(after), std::clamp(precision, 0, 10));
}

void FilesTest::closeWritesSettings() {
    Harness window;
    QVERIFY(window.form->close());
    // The file is written on closing even though nothing was changed, with the default of 2.
    QCOMPARE(ReadFile(window.settingsPath()), QByteArray("[Settings]\nfs=2\n"));
    QVERIFY(window.desktop.messages.shown.isEmpty());
}

void FilesTest::typedPrecisionWrittenOnClose() {
    // A folder apart from the harness, so the first window's settings can be handed to the second
    // after the first is gone.
    QTemporaryDir folder;
    const QString path = folder.filePath("settings.ini");
    {
        Harness window(QByteArray("[Settings]\nfs=2\n"));
        window.precisionBox()->setText("");
        // Typed without Enter and without leaving the box: closing the window has to pick up the
        // pending text by itself.
        QTest::keyClicks(window.precisionBox(), "15");
        window.action("exitAction")->trigger();
        QVERIFY(!window.form->isVisible());
        // 15 is saved as typed, beyond the range. The limit of 10 shows only when the next window
        // reads it.
        QCOMPARE(ReadFile(window.settingsPath()), QByteArray("[Settings]\nfs=15\n"));
        WriteFile(path, ReadFile(window.settingsPath()));
    }
    Harness next(ReadFile(path));
    QCOMPARE(next.precisionBox()->text(), QStringLiteral("10"));
}

void FilesTest::unwritableSettingsReportedAndWindowCloses() {
    Harness window(QByteArray("[Settings]\nfs=4\n"));
    // The settings were already read when the window was made, so only the save on closing fails.
    window.files.writeError = EACCES;
    // close() returning true means that the failed save did not hold the window open; the user is
    // told, and the earlier file keeps its content.
    QVERIFY(window.form->close());
    QVERIFY(!window.form->isVisible());
    QCOMPARE(window.desktop.messages.texts(),
             QStringList{QStringLiteral("Velmora|Unable to write to %1.").arg(window.settingsPath())});
    QCOMPARE(window.desktop.messages.shown.front().icon, ui::MessageIcon::Error);
    QCOMPARE(ReadFile(window.settingsPath()), QByteArray("[Settings]\nfs=4\n"));
}

// The first column keeps an unset variable apart from one set to an empty value. Both fall back to
// .config under HOME, as does a relative path; only an absolute one is used.
void FilesTest::userConfigFolder_data() {
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("folder");
    QTest::newRow("absolute") << true << QByteArray("/srv/cfg") << QStringLiteral("/srv/cfg");
    QTest::newRow("unset") << false << QByteArray() << QStringLiteral("/home/tester/.config");
    QTest::newRow("empty") << true << QByteArray("") << QStringLiteral("/home/tester/.config");
    QTest::newRow("relative is ignored")
        << true << QByteArray("cfg/here") << QStringLiteral("/home/tester/.config");
    QTest::newRow("dot-relative is ignored")
        << true << QByteArray("./cfg") << QStringLiteral("/home/tester/.config");
}

void FilesTest::userConfigFolder() {
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(QString, folder);
    // Both objects save the real values before anything is changed and restore them at the end of
    // the test, whatever the comparison gives.
    ScopedEnvironment home("HOME");
    ScopedEnvironment config("XDG_CONFIG_HOME");
    // A fixed HOME makes the fallback path the same on every machine.
    home.set("/home/tester");
    if (set)
        config.set(value);
    else
        config.unset();
    QCOMPARE(app::UserConfigFolder(), folder);
}

void FilesTest::settingsPlace_data() {
    QTest::addColumn<bool>("portableCopy");
    QTest::addColumn<bool>("programFolderKnown");
    QTest::addColumn<QString>("expected");
    QTest::newRow("nothing beside the program") << false << true << QStringLiteral("config/velmora/settings.ini");
    QTest::newRow("portable copy beside the program") << true << true << QStringLiteral("bin/settings.ini");
    QTest::newRow("program folder unknown") << false << false << QStringLiteral("config/velmora/settings.ini");
}

// On the real disk: the beside-the-program choice rests on what exists there, and a writable
// program folder alone is no reason to write into it.
void FilesTest::settingsPlace() {
    QFETCH(bool, portableCopy);
    QFETCH(bool, programFolderKnown);
    QFETCH(QString, expected);
    QTemporaryDir root;
    // The program folder exists in all three rows, so an existing folder without a settings file
    // in it is covered as well.
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
    const QString bin = root.filePath(QStringLiteral("bin"));
    if (portableCopy)
        WriteFile(root.filePath(QStringLiteral("bin/settings.ini")), "[Settings]\nfs=5\n");
    // An empty folder name stands for a program folder that could not be found out.
    const QString path = app::SettingsPathFor(programFolderKnown ? bin : QString(),
                                              root.filePath(QStringLiteral("config")), app::LocalFiles());
    QCOMPARE(path, root.filePath(expected));
    // Choosing the place must leave no traces, such as a trial file left behind to see whether the
    // folder can be written.
    QCOMPARE(QDir(bin).entryList(QDir::Files), portableCopy ? QStringList{"settings.ini"} : QStringList{});
}

void FilesTest::savingCreatesTheConfigFolder() {
    QTemporaryDir root;
    // Neither bin nor config exists yet; finding the path works without them.
    const QString path = app::SettingsPathFor(root.filePath(QStringLiteral("bin")),
                                              root.filePath(QStringLiteral("config")), app::LocalFiles());
    app::SettingsFile settings(path, app::LocalFiles());
    // Reading before the first save gives the default and no error, although the file and both
    // folders above it are missing.
    QCOMPARE(settings.readPrecision(), app::kDefaultPrecision);
    // Saving makes the missing folders config and velmora before it writes the file.
    settings.writePrecision(7);
    QCOMPARE(ReadFile(root.filePath(QStringLiteral("config/velmora/settings.ini"))),
             QByteArray("[Settings]\nfs=7\n"));
    // Only the folders on the way to the chosen file are made; the program folder stays absent.
    QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("bin"))));
}

QTEST_MAIN(FilesTest)
#include "files_test.moc"
