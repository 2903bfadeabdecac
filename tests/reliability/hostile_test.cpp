// Hostile inputs through the real window and the real disk: binary and broken expression
// files, NUL bytes, a 10 MB line, folders, devices and pipes chosen as files, huge or binary
// settings files, an export to a full device, and a 1 MB expression typed into the expression box. Each
// ends with its defined outcome (a result, the calculation's failure message or the general
// error handler's message) and keeps what the user had: the history, the expression box, the files.

#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"
#include "window.h"

namespace {

const QString kFailed = QStringLiteral("注意|算式不符合要求，请检查算式！");
const QString kComputed = QStringLiteral("信息|全部算式已经计算完毕！");
const QString kSaved = QStringLiteral("信息|保存计算结果文件成功！");
const QString kDenied = QStringLiteral("Velmora|File access denied.");

// Reproducible noise: the same bytes on every run.
QByteArray NoiseBytes(qsizetype size, quint32 seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = seed;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

// The bytes of a literal, NUL bytes included.
template <std::size_t N> QByteArray Bytes(const char (&text)[N]) {
    return QByteArray(text, qsizetype(N - 1));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    FaultyWindow::Write(path, bytes);
}

QByteArray ReadFile(const QString& path) {
    return FaultyWindow::Read(path);
}

bool IsCharacterDevice(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

// Runs the imported file through the compute-file command and returns the messages it showed.
QStringList ComputeList(Harness& window, const QString& path) {
    window.desktop.dialogs.openAnswer = path;
    window.action("importAction")->trigger();
    const qsizetype before = window.desktop.messages.shown.size();
    window.action("computeFileAction")->trigger();
    return window.desktop.messages.texts().mid(before);
}

} // namespace

class HostileTest : public QObject {
    Q_OBJECT
  private slots:
    void binaryExpressionFile();
    void brokenLines_data();
    void brokenLines();
    void tenMegabyteLine();
    void notARegularExpressionFile_data();
    void notARegularExpressionFile();

    void megabyteExpressionTyped_data();
    void megabyteExpressionTyped();

    void oddSettingsFiles_data();
    void oddSettingsFiles();
    void hugeSettingsFiles_data();
    void hugeSettingsFiles();
    void settingsPathIsAFolder();

    void exportTargets_data();
    void exportTargets();
};

// Every line fails with the calculation's message, a bracket message or a notice, or gives a
// result; none reaches the general error handler, and the run ends with its closing message.
// The noise has no Ctrl+Z, which would end the file after a few hundred bytes.
void HostileTest::binaryExpressionFile() {
    Harness window;
    window.calculate(QStringLiteral("1+1"));
    const QString path = window.path(QStringLiteral("binary.txt"));
    const QByteArray bytes = NoiseBytes(256 * 1024, 6).replace('\x1A', '\x1B');
    WriteFile(path, bytes);

    const QStringList shown = ComputeList(window, path);
    QCOMPARE(shown.last(), kComputed);
    QCOMPARE(shown.count(kComputed), 1);
    for (const QString& text : shown.first(shown.size() - 1))
        QVERIFY2(text.startsWith(QStringLiteral("注意|")) || text.startsWith(QStringLiteral("错误|")),
                 qPrintable(text));
    // One outcome a line: a failure message or a history line (this noise has no notices).
    qsizetype nonEmpty = 0;
    for (QByteArray line : bytes.split('\n'))
        nonEmpty += line.replace('\r', "").isEmpty() ? 0 : 1;
    QVERIFY(nonEmpty > 500);
    QCOMPARE(shown.size() - 1 + window.lines().size() - 1, nonEmpty);
    QVERIFY(shown.count(kFailed) > 100);
    QCOMPARE(window.lines().last(), QStringLiteral("1+1=2.00"));
    QCOMPARE(ReadFile(path), bytes);
}

void HostileTest::brokenLines_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("added"); // newest first
    QTest::addColumn<int>("failures");
    QTest::newRow("invalid GBK sequences") << QByteArray("\x81\x30+1\n1+2\xFF\n\xFE\n3\xA1\xC1"
                                                         "4\n")
                                           << QStringList{QStringLiteral("3×4=12.00")} << 3;
    QTest::newRow("lead byte before CR LF") << QByteArray("1+2\x81\r\n4\r\n") << QStringList{"4=4.00"} << 1;
    QTest::newRow("NUL bytes") << Bytes("1+\0"
                                        "2\n\0\n5\0\n6\n")
                               << QStringList{"6=6.00"} << 3;
    QTest::newRow("Ctrl+Z after a NUL ends the file") << Bytes("7\n\0\x1A"
                                                               "8\n")
                                                      << QStringList{"7=7.00"} << 1;
}

void HostileTest::brokenLines() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, added);
    QFETCH(int, failures);
    Harness window;
    window.calculate(QStringLiteral("9"));
    const QString path = window.path(QStringLiteral("broken.txt"));
    WriteFile(path, bytes);
    const QStringList shown = ComputeList(window, path);
    QCOMPARE(shown.count(kFailed), failures);
    QCOMPARE(shown.last(), kComputed);
    QCOMPARE(shown.size(), failures + 1);
    QCOMPARE(window.lines(), added + QStringList{"9=9.00"});
}

// One line of 10,000,001 bytes computes like any other; its history line holds it whole.
void HostileTest::tenMegabyteLine() {
    Harness window;
    const QString path = window.path(QStringLiteral("long.txt"));
    const QByteArray line = QByteArray("1+").repeated(5'000'000) + '1';
    WriteFile(path, line + "\r\n");
    const QStringList shown = ComputeList(window, path);
    QCOMPARE(shown, QStringList{kComputed});
    QCOMPARE(window.lines().size(), 1);
    QCOMPARE(window.lines().first(), QString::fromLatin1(line) + QStringLiteral("=5000001.00"));
    QCOMPARE(window.resultEdit()->text(), QStringLiteral("5000001.00"));
}

void HostileTest::notARegularExpressionFile_data() {
    QTest::addColumn<QString>("path"); // relative names are made in the test's folder
    QTest::newRow("a folder") << "folder.txt";
    QTest::newRow("a FIFO without a writer") << "fifo.txt";
    QTest::newRow("/dev/zero, which never ends") << "/dev/zero";
    QTest::newRow("/dev/null") << "/dev/null";
}

// Only regular files are read: anything else is refused as "File access denied" at once
// (a device may never end, a FIFO may never get a writer), and the history stays.
void HostileTest::notARegularExpressionFile() {
    QFETCH(QString, path);
    Harness window;
    window.calculate(QStringLiteral("2"));
    if (path == QLatin1String("folder.txt")) {
        path = window.path(path);
        QVERIFY(QDir().mkdir(path));
    } else if (path == QLatin1String("fifo.txt")) {
        path = window.path(path);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (!IsCharacterDevice(path.toLatin1().constData())) {
        QSKIP("no such device here");
    }
    QCOMPARE(ComputeList(window, path), QStringList{kDenied});
    QCOMPARE(window.lines(), QStringList{"2=2.00"});
    window.calculate(QStringLiteral("3"));
    QCOMPARE(window.lines(), (QStringList{"3=3.00", "2=2.00"}));
}

void HostileTest::megabyteExpressionTyped_data() {
    QTest::addColumn<QString>("tail");
    QTest::addColumn<QString>("result"); // empty: the calculation fails
    QTest::newRow("computes") << "1"
                              << "524289.00";
    QTest::newRow("fails, and the expression box keeps it") << "x" << QString();
}

// 1 MB pasted into the expression box (its length limit is raised past Qt's 32,767) and computed.
void HostileTest::megabyteExpressionTyped() {
    QFETCH(QString, tail);
    QFETCH(QString, result);
    Harness window;
    const QString expression = QStringLiteral("1+").repeated(512 * 1024) + tail;
    QVERIFY(window.expressionEdit()->maxLength() >= expression.size());
    window.expressionEdit()->insert(expression);
    QCOMPARE(window.expressionEdit()->text().size(), expression.size());
    QTest::keyClick(window.expressionEdit(), Qt::Key_Return);
    if (result.isEmpty()) {
        QCOMPARE(window.desktop.messages.texts(), QStringList{kFailed});
        QCOMPARE(window.expressionEdit()->text(), expression);
        QVERIFY(window.lines().isEmpty());
    } else {
        QVERIFY(window.desktop.messages.shown.isEmpty());
        QCOMPARE(window.resultEdit()->text(), result);
        QCOMPARE(window.lines(), QStringList{expression + u'=' + result});
        QVERIFY(window.expressionEdit()->text().isEmpty());
    }
}

void HostileTest::oddSettingsFiles_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<int>("precision");
    QTest::addColumn<QByteArray>("written"); // after closing with the precision 3
    QTest::newRow("no Settings section, fs under another")
        << QByteArray("[Other]\r\nfs=9\r\n") << 2 << QByteArray("[Other]\r\nfs=9\r\n[Settings]\r\nfs=3\r\n");
    QTest::newRow("NUL bytes around the section")
        << Bytes("\0\0\n[Settings]\nfs=4\n\0tail\0") << 4 << Bytes("\0\0\n[Settings]\nfs=3\n\0tail\0");
    QTest::newRow("NUL inside the value")
        << Bytes("[Settings]\nfs=4\0\n") << 2 << Bytes("[Settings]\nfs=3\n");
    // No "[" (so no section), no CR (so the file's line end is LF), no line end at the end.
    QByteArray binary = NoiseBytes(1024 * 1024, 7).replace('[', '{').replace('\r', 'r');
    binary.back() = 'x';
    QTest::newRow("binary") << binary << 2 << binary + "\n[Settings]\nfs=3\n";
}

// Reading gives the precision the file holds (2 where it holds none); writing changes the precision
// line alone, or adds the section at the end, and keeps every other byte.
void HostileTest::oddSettingsFiles() {
    QFETCH(QByteArray, ini);
    QFETCH(int, precision);
    QFETCH(QByteArray, written);
    Harness window(ini);
    QCOMPARE(window.precisionBox()->precision(), precision);
    window.setPrecision(QStringLiteral("3"));
    window.form->close();
    QVERIFY(window.desktop.messages.shown.isEmpty());
    QCOMPARE(ReadFile(window.settingsPath()), written);
}

void HostileTest::hugeSettingsFiles_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("50 MB of comments, the key at the end") << 0;
    QTest::newRow("50 MB of empty lines, no section") << 1;
    QTest::newRow("one 50 MB line, no section") << 2;
}

void HostileTest::hugeSettingsFiles() {
    QFETCH(int, kind);
    constexpr qsizetype kSize = 50 * 1024 * 1024;
    QByteArray ini;
    QByteArray written;
    int precision = 2;
    if (kind == 0) {
        const QByteArray body =
            QByteArray("; a long note kept by its user, line after line\r\n").repeated(kSize / 50);
        ini = body + "[Settings]\r\nfs=7\r\n";
        written = body + "[Settings]\r\nfs=3\r\n";
        precision = 7;
    } else if (kind == 1) {
        ini = QByteArray(kSize, '\n');
        written = ini + "[Settings]\nfs=3\n";
    } else {
        ini = QByteArray(kSize, 'a');
        written = ini + "\n[Settings]\nfs=3\n";
    }
    Harness window(ini);
    ini.clear();
    QCOMPARE(window.precisionBox()->precision(), precision);
    window.setPrecision(QStringLiteral("3"));
    window.form->close();
    QVERIFY(window.desktop.messages.shown.isEmpty());
    QVERIFY(ReadFile(window.settingsPath()) == written); // QCOMPARE would print 50 MB
}

// A folder where the settings file should be: the precision is 2, and closing reports the
// settings write's failure and leaves the folder alone.
void HostileTest::settingsPathIsAFolder() {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("settings.ini"));
    QVERIFY(QDir().mkdir(path));
    fakes::Desktop desktop;
    MainWindow form(desktop.platform(), path);
    QCOMPARE(form.findChild<app::PrecisionBox*>(QStringLiteral("precisionBox"))->precision(), 2);
    form.show();
    form.close();
    QCOMPARE(desktop.messages.texts(),
             QStringList{QStringLiteral("Velmora|Unable to write to %1.").arg(path)});
    QVERIFY(QFileInfo(path).isDir());
}

void HostileTest::exportTargets_data() {
    QTest::addColumn<QString>("target"); // what the chosen name "x.txt" in the folder is
    QTest::addColumn<QString>("shown");
    QTest::newRow("a link to /dev/full") << "/dev/full"
                                         << "Velmora|Disk full.";
    QTest::newRow("a link to /dev/null") << "/dev/null" << kSaved;
    QTest::newRow("a folder") << "folder" << kDenied;
    QTest::newRow("a FIFO without a reader") << "fifo" << kDenied;
    QTest::newRow("a path under a regular file") << "under" << QString("Velmora|I/O error %1.").arg(ENOTDIR);
}

// The export through the program's own file layer (the window's default): the device or
// folder is left as it was, no temporary stays, and the next export works.
void HostileTest::exportTargets() {
    QFETCH(QString, target);
    QFETCH(QString, shown);
    QTemporaryDir folder;
    fakes::Desktop desktop;
    MainWindow form(desktop.platform(), folder.filePath(QStringLiteral("settings.ini")));
    form.show();
    auto* expressionEdit = form.findChild<QLineEdit*>(QStringLiteral("expressionEdit"));
    expressionEdit->setText(QStringLiteral("1+2"));
    QTest::keyClick(expressionEdit, Qt::Key_Return);

    QString chosen = folder.filePath(QStringLiteral("x.txt"));
    if (target.startsWith(u'/')) {
        if (!IsCharacterDevice(target.toLatin1().constData()))
            QSKIP("no such device here");
        QVERIFY(QFile::link(target, chosen));
    } else if (target == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(chosen));
    } else if (target == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(chosen).constData(), 0600), 0);
    } else {
        WriteFile(folder.filePath(QStringLiteral("plain")), "kept");
        chosen = folder.filePath(QStringLiteral("plain/x.txt"));
    }
    const QStringList before =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    desktop.dialogs.saveAnswer = chosen;
    desktop.messages.answers = {true}; // 是 where the target exists and the export asks
    form.findChild<QAction*>(QStringLiteral("exportAction"))->trigger();
    QCOMPARE(desktop.messages.texts(), QStringList{shown});
    QCOMPARE(
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        before);
    if (target.startsWith(u'/'))
        QVERIFY(IsCharacterDevice(target.toLatin1().constData()));
    if (target == QLatin1String("under"))
        QCOMPARE(ReadFile(folder.filePath(QStringLiteral("plain"))), QByteArray("kept"));

    desktop.dialogs.saveAnswer = folder.filePath(QStringLiteral("next.txt"));
    form.findChild<QAction*>(QStringLiteral("exportAction"))->trigger();
    QCOMPARE(desktop.messages.texts().last(), kSaved);
    QCOMPARE(ReadFile(folder.filePath(QStringLiteral("next.txt"))), QByteArray("1+2=3.00\r\n"));
}

QTEST_MAIN(HostileTest)
#include "hostile_test.moc"
