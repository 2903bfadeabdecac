// Every step of writing the results file, writing the settings file and reading an expression
// file fails in turn (open, read, write, flush, close, rename) with a full disk, a refused
// permission, an input/output error and an exhausted descriptor table. Each time the user
// gets the failure's short text from the general error handler, the earlier file is as it
// was, nothing half-written or temporary is left, no descriptor stays open, and the next
// command works.

#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

#include "window.h"

using faults::Call;

namespace {

const QString kComputed = QStringLiteral("信息|全部算式已经计算完毕！");
const QString kSaved = QStringLiteral("信息|保存计算结果文件成功！");

struct Errno {
    int code;
    const char* name;
    QString shown; // as the general error handler shows it
};

const Errno kErrors[] = {
    {ENOSPC, "ENOSPC", QStringLiteral("Velmora|Disk full.")},
    {EACCES, "EACCES", QStringLiteral("Velmora|File access denied.")},
    {EIO, "EIO", QStringLiteral("Velmora|I/O error 5.")},
    {EMFILE, "EMFILE", QStringLiteral("Velmora|Too many open files.")},
};

void AddRows(std::initializer_list<std::pair<Call, int>> calls, const char* prefix = "") {
    for (const auto& [call, occurrence] : calls)
        for (const Errno& error : kErrors)
            QTest::addRow("%s%s #%d %s", prefix, faults::CallName(call), occurrence, error.name)
                << int(call) << occurrence << error.code << error.shown;
}

void AddColumns() {
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("shown");
}

const QByteArray kSettings =
    "; kept as typed\r\n[Other]\r\nkeep = 1\r\n\r\n[Settings]\r\nfs=5\r\n[Tail]\r\nx=y\r\n";

} // namespace

class FaultsTest : public QObject {
    Q_OBJECT
  private slots:
    void exportFaults_data();
    void exportFaults();
    void computeListFaults_data();
    void computeListFaults();
    void settingsWriteFaults_data();
    void settingsWriteFaults();
    void newSettingsFileFaults_data();
    void newSettingsFileFaults();

    void replacingKeepsPermissionsAndLinks();
};

void FaultsTest::exportFaults_data() {
    AddColumns();
    AddRows({{Call::Open, 1}, {Call::Write, 1}, {Call::Fsync, 1}, {Call::Link, 1}, {Call::Close, 1},
             {Call::Rename, 1}});
}

void FaultsTest::exportFaults() {
    QFETCH(int, call);
    QFETCH(int, occurrence);
    QFETCH(int, error);
    QFETCH(QString, shown);
    FaultyWindow window;
    window.calculate(QStringLiteral("1+2"));
    const QString target = window.path(QStringLiteral("results.txt"));
    const QByteArray earlier = "9=9.00\r\n";
    FaultyWindow::Write(target, earlier);
    window.desktop.dialogs.saveAnswer = target;
    window.desktop.messages.answers = {true, true}; // 是 to replacing, in both exports

    window.calls.fail(Call(call), error, occurrence);
    window.action("exportAction")->trigger();
    QVERIFY(window.calls.fired());
    QCOMPARE(window.lastMessage(), shown);
    QCOMPARE(window.desktop.messages.shown.last().icon, ui::MessageIcon::Error);
    QVERIFY(!window.desktop.messages.texts().contains(kSaved));
    QCOMPARE(FaultyWindow::Read(target), earlier);
    QCOMPARE(window.entries(), QStringList{"results.txt"});
    QCOMPARE(window.calls.openDescriptors(), 0);
    QCOMPARE(window.lines(), QStringList{"1+2=3.00"});

    window.calls.heal();
    window.calculate(QStringLiteral("2*3"));
    window.action("exportAction")->trigger();
    QCOMPARE(window.lastMessage(), kSaved);
    QCOMPARE(FaultyWindow::Read(target), QByteArray("1+2=3.00\r\n2*3=6.00\r\n"));
    QCOMPARE(window.entries(), QStringList{"results.txt"});
    QCOMPARE(window.calls.openDescriptors(), 0);
}

void FaultsTest::computeListFaults_data() {
    AddColumns();
    AddRows({{Call::Open, 1}, {Call::Read, 1}, {Call::Close, 1}});
}

void FaultsTest::computeListFaults() {
    QFETCH(int, call);
    QFETCH(int, occurrence);
    QFETCH(int, error);
    QFETCH(QString, shown);
    FaultyWindow window;
    window.calculate(QStringLiteral("5"));
    const QString list = window.path(QStringLiteral("list.txt"));
    const QByteArray expressions = "1+2\r\n3*4\r\n";
    FaultyWindow::Write(list, expressions);
    window.desktop.dialogs.openAnswer = list;
    window.action("importAction")->trigger();

    window.calls.fail(Call(call), error, occurrence);
    window.action("computeFileAction")->trigger();
    QVERIFY(window.calls.fired());
    QCOMPARE(window.lastMessage(), shown);
    QVERIFY(!window.desktop.messages.texts().contains(kComputed));
    // The file is read as the lines are computed: a close that fails comes after them.
    const QStringList afterFault = Call(call) == Call::Close ? QStringList{"3*4=12.00", "1+2=3.00", "5=5.00"}
                                                             : QStringList{"5=5.00"};
    QCOMPARE(window.lines(), afterFault);
    QCOMPARE(FaultyWindow::Read(list), expressions);
    QCOMPARE(window.calls.openDescriptors(), 0);

    window.calls.heal();
    window.action("computeFileAction")->trigger();
    QCOMPARE(window.lastMessage(), kComputed);
    QCOMPARE(window.lines(), QStringList({"3*4=12.00", "1+2=3.00"}) + afterFault);
    QCOMPARE(window.entries(), QStringList{"list.txt"});
}

void FaultsTest::settingsWriteFaults_data() {
    AddColumns();
    // The first open, read and close are those of reading the file the write edits.
    AddRows({{Call::Open, 1}, {Call::Read, 1}, {Call::Close, 1}});
    AddRows({{Call::Open, 2}, {Call::Write, 1}, {Call::Fsync, 1}, {Call::Link, 1}, {Call::Close, 2},
             {Call::Rename, 1}});
}

// Whatever the step, the settings write reports its own text with the file's path, the
// window still closes, and the file keeps its earlier bytes; the next close writes it.
void FaultsTest::settingsWriteFaults() {
    QFETCH(int, call);
    QFETCH(int, occurrence);
    QFETCH(int, error);
    FaultyWindow window(kSettings);
    window.child<app::PrecisionBox>("precisionBox")->setText(QStringLiteral("7"));

    window.calls.fail(Call(call), error, occurrence);
    window.form->close();
    QVERIFY(window.calls.fired());
    QVERIFY(!window.form->isVisible());
    QCOMPARE(window.lastMessage(),
             QStringLiteral("Velmora|Unable to write to %1.").arg(window.settingsPath()));
    QCOMPARE(window.desktop.messages.shown.last().icon, ui::MessageIcon::Error);
    QCOMPARE(FaultyWindow::Read(window.settingsPath()), kSettings);
    QCOMPARE(window.entries(), QStringList{"settings.ini"});
    QCOMPARE(window.calls.openDescriptors(), 0);

    window.calls.heal();
    window.form->show();
    window.form->close();
    QCOMPARE(window.desktop.messages.shown.size(), 1);
    QByteArray written = kSettings;
    written.replace("fs=5", "fs=7");
    QCOMPARE(FaultyWindow::Read(window.settingsPath()), written);
    QCOMPARE(window.entries(), QStringList{"settings.ini"});
}

void FaultsTest::newSettingsFileFaults_data() {
    AddColumns();
    // A new file is named in place at once: there is nothing to move over.
    AddRows({{Call::Open, 1}, {Call::Write, 1}, {Call::Fsync, 1}, {Call::Link, 1}, {Call::Close, 1}});
}

// No earlier file: a failed first write leaves no file at all, so the next start reads 2.
void FaultsTest::newSettingsFileFaults() {
    QFETCH(int, call);
    QFETCH(int, occurrence);
    QFETCH(int, error);
    FaultyWindow window;
    window.calls.fail(Call(call), error, occurrence);
    window.form->close();
    QVERIFY(window.calls.fired());
    QCOMPARE(window.lastMessage(),
             QStringLiteral("Velmora|Unable to write to %1.").arg(window.settingsPath()));
    QCOMPARE(window.entries(), QStringList{});
    QCOMPARE(window.calls.openDescriptors(), 0);
}

// The write replaces the file a link names (the link stays a link) and keeps the old file's
// permissions, as saving over a file does.
void FaultsTest::replacingKeepsPermissionsAndLinks() {
    faults::FaultyCalls calls;
    const auto files = app::MakeLocalFiles(calls);
    QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("target.txt"));
    const QString link = folder.filePath(QStringLiteral("link.txt"));
    FaultyWindow::Write(target, "old");
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(target, link));

    files->writeAtomically(link, "new");
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(FaultyWindow::Read(target), QByteArray("new"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(target).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             (QStringList{"link.txt", "target.txt"}));
    QCOMPARE(calls.openDescriptors(), 0);
}

QTEST_MAIN(FaultsTest)
#include "faults_test.moc"
