// The history kept across restarts: the option, the journal beside it in the state folder, and
// a second main window on the same folders getting the lines back. Real files in fresh folders.

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <string>
#include <unistd.h>

#include "app/journal.h"
#include "app/settings.h"
#include "fileio/journalfile.h"
#include "harness.h"

namespace {

// Spelled out instead of taken from fileio::kJournalHeader, so a change to the header makes the
// byte comparisons below fail.
const QByteArray kHeader = "velmora-history 1\n";

// Points the state folder at a fresh folder before any window reads it.
struct StateFolder {
    QTemporaryDir folder;
    // The variable belongs to the whole process and outlives this object; the next StateFolder
    // overwrites it.
    StateFolder() { qputenv("XDG_STATE_HOME", folder.path().toUtf8()); }
    QString journalPath() const { return folder.filePath(QStringLiteral("velmora/history")); }
    // The marker text keeps a journal that cannot be opened apart from one that exists but is
    // empty.
    QByteArray journal() const {
        QFile file(journalPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Creates the subfolder first, because QFile creates the file but not the folders leading to
    // it.
    void writeJournal(const QByteArray& bytes) const {
        QDir().mkpath(folder.filePath(QStringLiteral("velmora")));
        QFile file(journalPath());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the journal fixture");
    }
};

// Builds a fresh main window on the harness's folders, as a second start of the program does
// after the first one was killed (no close, so nothing is written at the end).
void Restart(Harness& window) {
    // Destroys the old window before the new one is built. Assigning over it would construct the
    // second window while the first still existed, with both on the same files. Destroying a
    // widget sends it no close event.
    window.form.reset();
    window.form =
        std::make_unique<MainWindow>(window.desktop.platform(), window.settingsPath(), window.files);
    window.form->show();
}

// Passes the bytes through a real file and the real reader, and returns the accepted lines in file
// order, oldest first.
QStringList ReadBack(const QByteArray& bytes) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("j"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the journal fixture");
    // Flushes QFile's buffer; ReadJournal opens the path by itself and would otherwise miss bytes
    // still held here.
    file.close();
    QStringList lines;
    // The view is turned into a QString inside the callback, with its length given because a
    // string_view need not end in a null byte.
    fileio::ReadJournal(fileio::HostSystemCalls(), path.toStdString(), [&lines](std::string_view line) {
        lines.append(QString::fromUtf8(line.data(), qsizetype(line.size())));
    });
    return lines;
}

} // namespace

// Tests that open a window declare StateFolder before Harness. The variable is then set before the
// window looks for its journal, and the window is destroyed before the folder is removed.
class JournalTest : public QObject {
    Q_OBJECT
  private slots:
    // Only the value 1 under [Settings] turns the option on; "yes" and 2 count as off. Section and
    // key names match in either case, and spaces around the key and value and a CRLF ending are
    // ignored.
    void keepHistorySettingReads_data() {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("keep");
        QTest::newRow("no file text") << QByteArray() << false;
        QTest::newRow("no key") << QByteArray("[Settings]\nfs=3\n") << false;
        QTest::newRow("on") << QByteArray("[Settings]\nfs=3\nkeephistory=1\n") << true;
        QTest::newRow("off") << QByteArray("[Settings]\nkeephistory=0\n") << false;
        QTest::newRow("spaces and case") << QByteArray("[settings]\r\n KeepHistory = 1 \r\n") << true;
        QTest::newRow("odd value") << QByteArray("[Settings]\nkeephistory=yes\n") << false;
        QTest::newRow("two") << QByteArray("[Settings]\nkeephistory=2\n") << false;
        QTest::newRow("other section") << QByteArray("[Other]\nkeephistory=1\n") << false;
    }
    void keepHistorySettingReads() {
        QFETCH(QByteArray, ini);
        QFETCH(bool, keep);
        QCOMPARE(app::ReadKeepHistorySetting(ini), keep);
    }

    void keepHistorySettingWritesItsLineAlone_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QByteArray>("after");
        // The new key goes after the section's last key and before the blank line, so [Other]
        // keeps its distance.
        QTest::newRow("added beside fs")
            << QByteArray("; notes\n[Settings]\nfs=3\n\n[Other]\nx=1\n") << true
            << QByteArray("; notes\n[Settings]\nfs=3\nkeephistory=1\n\n[Other]\nx=1\n");
        // The whole line is replaced, including its inner spaces and the trailing "; mine", while
        // the file's CRLF endings stay.
        QTest::newRow("changed in place") << QByteArray("[Settings]\r\nkeephistory = 1 ; mine\r\nfs=2\r\n")
                                          << false << QByteArray("[Settings]\r\nkeephistory=0\r\nfs=2\r\n");
        // The last line has no line break, so one is added first; without it the section header
        // would run on from "x=1".
        QTest::newRow("section added")
            << QByteArray("[Other]\nx=1") << true << QByteArray("[Other]\nx=1\n[Settings]\nkeephistory=1\n");
    }
    void keepHistorySettingWritesItsLineAlone() {
        QFETCH(QByteArray, before);
        QFETCH(bool, keep);
        QFETCH(QByteArray, after);
        QCOMPARE(app::WriteKeepHistorySetting(before, keep), after);
        QCOMPARE(app::ReadKeepHistorySetting(after), keep);
    }

    // Only an absolute path is used as it stands. An empty or relative value falls back to
    // .local/state in the home folder.
    void stateFolderFollowsXdgRules_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("folder");
        const QString home = QDir(QDir::homePath()).filePath(QStringLiteral(".local/state"));
        QTest::newRow("absolute") << QByteArray("/srv/state") << QStringLiteral("/srv/state");
        QTest::newRow("empty") << QByteArray("") << home;
        QTest::newRow("relative") << QByteArray("state") << home;
    }
    void stateFolderFollowsXdgRules() {
        QFETCH(QByteArray, value);
        QFETCH(QString, folder);
        // Kept so that the tests that follow in this process find the variable as it was.
        const QByteArray saved = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", value);
        QCOMPARE(app::UserStateFolder(), folder);
        QCOMPARE(app::DefaultJournalPath(), QDir(folder).filePath(QStringLiteral("velmora/history")));
        qputenv("XDG_STATE_HOME", saved);
    }

    void linesSurviveTheJournalByteForByte() {
        // A pasted line break, a backslash, a tab and text beyond ASCII come back as they went.
        const QStringList lines = {QStringLiteral("1+1=2"), QStringLiteral("a\\nb\n\r\t=\\"),
                                   QStringLiteral("３×４=12")};
        // The header has to come first: ReadJournal returns no lines from text that lacks it.
        std::string bytes(fileio::kJournalHeader);
        for (const QString& line : lines) {
            const QByteArray utf8 = line.toUtf8();
            fileio::AppendJournalLine(bytes, std::string_view(utf8.constData(), std::size_t(utf8.size())));
        }
        // One line break for the header and one for each line: 3 lines give 4. The break inside
        // the second line must therefore have been escaped, or the count would be 5.
        QCOMPARE(QByteArray::fromStdString(bytes).count('\n'), lines.size() + 1);
        QCOMPARE(ReadBack(QByteArray::fromStdString(bytes)), lines);
    }

    void offByDefaultWritesNothing() {
        StateFolder state;
        // Made without settings, so the settings file is missing and the option takes its default.
        Harness window;
        QVERIFY(!window.action("keepHistoryAction")->isChecked());
        QVERIFY(window.action("keepHistoryAction")->isCheckable());
        QCOMPARE(window.action("keepHistoryAction")->text(), QStringLiteral("退出后保留历史记录"));
        QVERIFY(window.child<QMenu>("taskMenu")->actions().contains(window.action("keepHistoryAction")));
        window.calculate(QStringLiteral("1+1"));
        QVERIFY(!QFileInfo::exists(state.journalPath()));
        Restart(window);
        QVERIFY(window.lines().isEmpty());
    }

    void keptLinesComeBackAfterAKill() {
        StateFolder state;
        Harness window;
        window.calculate(QStringLiteral("1+1"));
        window.calculate(QStringLiteral("2*3"));
        window.action("keepHistoryAction")->trigger(); // the lines already there are kept too
        QVERIFY(window.desktop.messages.shown.isEmpty());
        // The journal runs oldest first, the reverse of the list on screen, so a new line can be
        // appended at the end.
        QCOMPARE(state.journal(), kHeader + "1+1=2.00\n2*3=6.00\n");
        // The option is stored as soon as it is triggered. Restart never closes the window, so a
        // setting saved only on close would be lost here.
        QVERIFY(app::ReadKeepHistorySetting(window.files.read(window.settingsPath())));
        window.calculate(QStringLiteral("12345678.5-0.25"));
        QCOMPARE(state.journal(), kHeader + "1+1=2.00\n2*3=6.00\n12345678.5-0.25=12345678.25\n");
        // Taken before the restart for comparison. The journal holds text alone, so the second
        // window has to work out the same extent from the lines it reads.
        const QStringList shown = window.lines();
        const int extent = window.form->horizontalExtent();

        Restart(window);
        QVERIFY(window.action("keepHistoryAction")->isChecked());
        QCOMPARE(window.lines(), shown);
        QCOMPARE(window.form->horizontalExtent(), extent);
        // The restored lines carry no value: a new precision has nothing to show again (no 0.00).
        window.precisionBox()->setValue(4);
        QCOMPARE(window.resultEdit()->text(), QString());
        window.precisionBox()->setValue(2);
        QVERIFY(window.action("sumHistoryAction")->isEnabled());
        window.action("sumHistoryAction")->trigger();
        // The sum comes from the restored texts: 2.00 + 6.00 + 12345678.25 = 12345686.25.
        // Precision is back at 2, hence the two decimals.
        QCOMPARE(window.resultEdit()->text(), QStringLiteral("12345686.25"));
        // Row 2 is the oldest line, "1+1=2.00", so its result part is "2.00".
        window.select(2);
        window.action("resultToExpressionAction")->trigger();
        QCOMPARE(window.expressionEdit()->text(), QStringLiteral("2.00"));
        window.select(0);
        window.action("expressionToExpressionAction")->trigger();
        // The expression part of row 0, "12345678.5-0.25", joins the "2.00" already in the box;
        // the action does not replace the text.
        QCOMPARE(window.expressionEdit()->text(), QStringLiteral("2.0012345678.5-0.25"));
        window.expressionEdit()->clear();

        window.desktop.dialogs.saveAnswer = window.path("out.txt");
        window.action("exportAction")->trigger();
        QFile exported(window.path("out.txt"));
        QVERIFY(exported.open(QIODevice::ReadOnly));
        // The export has the journal's order but no header, and its lines end in CRLF where the
        // journal uses a bare line feed.
        QCOMPARE(exported.readAll(), QByteArray("1+1=2.00\r\n2*3=6.00\r\n12345678.5-0.25=12345678.25\r\n"));

        // Lines computed after the restart join the same journal.
        window.calculate(QStringLiteral("7-7"));
        QCOMPARE(state.journal(), kHeader + "1+1=2.00\n2*3=6.00\n12345678.5-0.25=12345678.25\n7-7=0.00\n");
    }

    void deleteAndClearKeepTheJournalInStep() {
        StateFolder state;
        Harness window("[Settings]\nkeephistory=1\n");
        for (const char* expression : {"1+1", "2+2", "3+3"})
            window.calculate(QString::fromLatin1(expression));
        // The rows are 3+3, 2+2, 1+1 from the top, so row 1 is the middle line. Removing it cannot
        // be done by cutting off the journal's end.
        window.select(1);
        window.action("deleteLineAction")->trigger();
        QCOMPARE(state.journal(), kHeader + "1+1=2.00\n3+3=6.00\n");
        Restart(window);
        QCOMPARE(window.lines(), (QStringList{"3+3=6.00", "1+1=2.00"}));

        window.button("clearHistoryButton")->click();
        // Clearing leaves a journal with just its header, whereas turning the option off deletes
        // the file.
        QCOMPARE(state.journal(), kHeader);
        Restart(window);
        QVERIFY(window.lines().isEmpty());
        QVERIFY(!window.action("sumHistoryAction")->isEnabled());
    }

    void turningOffRemovesTheJournal() {
        StateFolder state;
        Harness window("[Settings]\nfs=4\nkeephistory=1\n");
        window.calculate(QStringLiteral("1+1"));
        QVERIFY(QFileInfo::exists(state.journalPath()));
        window.action("keepHistoryAction")->trigger();
        QVERIFY(!QFileInfo::exists(state.journalPath()));
        // Only the option's own line changes; fs=4 keeps its place and value.
        QCOMPARE(window.files.read(window.settingsPath()), QByteArray("[Settings]\nfs=4\nkeephistory=0\n"));
        window.calculate(QStringLiteral("2+2"));
        // With the option off, a later calculation must not bring the file back.
        QVERIFY(!QFileInfo::exists(state.journalPath()));
        window.form->close(); // writes the precision; the option stays off
        QCOMPARE(window.files.read(window.settingsPath()), QByteArray("[Settings]\nfs=4\nkeephistory=0\n"));
        Restart(window);
        QVERIFY(!window.action("keepHistoryAction")->isChecked());
        QVERIFY(window.lines().isEmpty());
    }

    void computedListIsJournalled() {
        StateFolder state;
        Harness window("[Settings]\nkeephistory=1\n");
        QFile list(window.path("list.txt"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // Five lines, three of which give a result. The blank one adds nothing to the history, and
        // "(1" lacks its closing bracket, which brings up the message box in the middle of the
        // run.
        list.write("1+2\n\n3*3\n(1\n4-1\n");
        list.close();
        window.desktop.dialogs.openAnswer = window.path("list.txt");
        window.action("importAction")->trigger();
        // The bracket box shows the lines reached so far: they are on the disk by then.
        QByteArray journalAtBox;
        // Runs while the box is open. If no box appears, journalAtBox stays empty and the
        // startsWith check below fails.
        window.desktop.messages.whileShown = [&] { journalAtBox = state.journal(); };
        window.action("computeFileAction")->trigger();
        window.desktop.messages.whileShown = nullptr;
        QVERIFY(journalAtBox.startsWith(kHeader + "1+2=3.00\n3*3=9.00\n"));
        // "(1" leaves no line behind, and the run goes on to 4-1 after the box.
        QCOMPARE(state.journal(), kHeader + "1+2=3.00\n3*3=9.00\n4-1=3.00\n");
        Restart(window);
        QCOMPARE(window.lines(), (QStringList{"4-1=3.00", "3*3=9.00", "1+2=3.00"}));
    }

    void failedWriteIsReportedOnceAndMendedByTheNextRewrite() {
        StateFolder state;
        Harness window("[Settings]\nkeephistory=1\n");
        window.calculate(QStringLiteral("1+1"));
        // Only writes made through the fake file system fail. Appending 2+2 does not pass through
        // it and succeeds; clearing writes the whole journal again through it and gets the error.
        window.files.writeError = ENOSPC;
        window.calculate(QStringLiteral("2+2")); // appended: the disk layer under the fake took it
        window.button("clearHistoryButton")->click();
        QCOMPARE(window.desktop.messages.shown.size(), 1);
        QVERIFY(window.desktop.messages.shown.front().text.contains(QStringLiteral("Disk full")));
        window.files.writeError = 0;
        window.calculate(QStringLiteral("3+3")); // the journal rests after the failure
        window.calculate(QStringLiteral("4+4"));
        QCOMPARE(window.desktop.messages.shown.size(), 1);
        // The failed clear left both old lines on disk although the list is empty, and 3+3 and 4+4
        // were not appended after it.
        QCOMPARE(state.journal(), kHeader + "1+1=2.00\n2+2=4.00\n");
        // The list holds 4+4 above 3+3, so row 1 is 3+3. Deleting it rewrites the journal from the
        // list, which drops the stale lines and brings in 4+4.
        window.select(1);
        window.action("deleteLineAction")->trigger(); // written afresh, every line the list holds
        QCOMPARE(state.journal(), kHeader + "4+4=8.00\n");
    }

    void damagedJournalsReadAsFarAsTheyGo_data() {
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<QStringList>("shown");
        // A last line without its line break counts as cut short and is dropped, even though it
        // has an equals sign.
        QTest::newRow("torn last line") << kHeader + "1+1=2\n2+2=4\n3+3=" << QStringList{"2+2=4", "1+1=2"};
        // Bad UTF-8, a missing equals sign and an unknown escape each cost only their own line;
        // reading resumes at the next. QByteArrayLiteral keeps the bytes after the embedded null,
        // where a plain char pointer would stop.
        QTest::newRow("noise between lines")
            << kHeader + QByteArrayLiteral(
                             "1+1=2\n\x00\xff\xfe=\x01\n\xc3\x28=1\nno equals sign\nbad\\q=1\n2+2=4\n")
            << QStringList{"2+2=4", "1+1=2"};
        QTest::newRow("foreign file") << QByteArray("something else 9\n1+1=2\n") << QStringList{};
        QTest::newRow("no first line") << QByteArray("1+1=2\n") << QStringList{};
        QTest::newRow("empty file") << QByteArray() << QStringList{};
        // The length is given because the text contains null bytes. The literal is split because a
        // \x escape takes in every hex digit after it, and the "E" would become part of the first
        // byte.
        QTest::newRow("binary noise") << QByteArray("\x7f"
                                                    "ELF\x02\x01\x01\x00=\n\x00\x00",
                                                    12)
                                      << QStringList{};
    }
    void damagedJournalsReadAsFarAsTheyGo() {
        QFETCH(QByteArray, journal);
        QFETCH(QStringList, shown);
        StateFolder state;
        state.writeJournal(journal);
        Harness window("[Settings]\nkeephistory=1\n");
        QCOMPARE(window.lines(), shown);
        QVERIFY(window.desktop.messages.shown.isEmpty());
        // The next line goes to a journal written afresh: the damage does not swallow it.
        window.calculate(QStringLiteral("5+5"));
        QByteArray expected = kHeader;
        // `shown` is newest first and the journal oldest first, so it is walked backwards.
        // Restored lines keep their text: "1+1=2" is not rewritten as "1+1=2.00".
        for (auto line = shown.crbegin(); line != shown.crend(); ++line)
            expected += line->toUtf8() + '\n';
        // After the torn row, a plain append would have produced "3+3=5+5=10.00". With no usable
        // lines, the result is the header followed by the new line.
        QCOMPARE(state.journal(), expected + "5+5=10.00\n");
    }

    void hugeLineIsSkippedInBoundedMemory() {
        StateFolder state;
        QByteArray journal = kHeader + "1+1=2\n";
        // Well formed apart from its size, so length is the only reason to skip it. The 2+2 line
        // after it shows that the reader finds the next line break and carries on.
        journal += QByteArray(qsizetype(fileio::kLongestJournalLine) + 10, '9') + "=9\n";
        journal += "2+2=4\n";
        state.writeJournal(journal);
        Harness window("[Settings]\nkeephistory=1\n");
        QCOMPARE(window.lines(), (QStringList{"2+2=4", "1+1=2"}));
    }

    void journalThatCannotBeReadDoesNotStopTheStart_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("folder") << QStringLiteral("folder");
        QTest::newRow("link loop") << QStringLiteral("loop");
        QTest::newRow("pipe") << QStringLiteral("pipe");
    }
    void journalThatCannotBeReadDoesNotStopTheStart() {
        QFETCH(QString, kind);
        StateFolder state;
        // Made before any of the three cases, since symlink and mkfifo do not create parent
        // folders.
        QVERIFY(QDir().mkpath(state.folder.filePath(QStringLiteral("velmora"))));
        const QByteArray path = QFile::encodeName(state.journalPath());
        // Three things in the journal's place: a folder, a link that points to itself and so never
        // resolves, and a pipe. An ordinary blocking open of a pipe for reading waits for a
        // writer, so a start that did that would hang here.
        if (kind == u"folder")
            QVERIFY(QDir().mkpath(state.journalPath()));
        else if (kind == u"loop")
            QCOMPARE(::symlink(path.constData(), path.constData()), 0);
        else
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        Harness window("[Settings]\nkeephistory=1\n");
        QVERIFY(window.lines().isEmpty());
        // A failed read at the start is silent; the message comes only once a line has to be
        // written.
        QVERIFY(window.desktop.messages.shown.isEmpty());
        // The journal cannot be written either: the calculation goes on and says so once.
        window.calculate(QStringLiteral("1+1"));
        window.calculate(QStringLiteral("2+2"));
        QCOMPARE(window.lines(), (QStringList{"2+2=4.00", "1+1=2.00"}));
        QCOMPARE(window.resultEdit()->text(), QStringLiteral("4.00"));
        // Two calculations but one message: after the first failure the second line is not
        // reported again.
        QCOMPARE(window.desktop.messages.shown.size(), 1);
        QVERIFY(window.desktop.messages.shown.front().text.startsWith(QStringLiteral("Unable to write to ")));
    }
};

// Creates the application object that widgets need, which the guiless variant of this macro would
// not provide.
QTEST_MAIN(JournalTest)
#include "journal_test.moc"
