/*
 * Checks the addresses, the build date and the help page lookup against the settings the build
 * passes in as VELMORA_TEST_ macros and against files on disk. The lookup is tried in three ways:
 * with the real page beside this program, with temporary folders that hold chosen files, and with
 * an invented install prefix where just the list of folders is examined. Nothing is opened, so no
 * window system is needed.
 */
#include "about/links.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString StripTrailingSlashes(QString text) {
    while (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    return text;
}

// An empty forum or release setting follows the home page.
QString Expected(const char* setting, const QString& pathAfterHome) {
    const QString value = QString::fromUtf8(setting);
    // Slashes are stripped because the added path brings its own: a home page ending in "/" plus
    // "/bbs" must not give "//bbs". A setting that isn't empty is expected back unchanged.
    return value.isEmpty() ? StripTrailingSlashes(QString::fromUtf8(VELMORA_TEST_HOME_URL)) + pathAfterHome
                           : value;
}

// The file is closed when this returns, so the page is on disk before the lookup runs. False means
// it couldn't be opened or written.
bool Touch(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("<html></html>") > 0;
}

} // namespace

class LinksTest : public QObject {
    Q_OBJECT
  private slots:
    void addressesFollowTheBuildSettings() {
        QCOMPARE(about::HomePageUrl().toString(), QString::fromUtf8(VELMORA_TEST_HOME_URL));
        QCOMPARE(about::ForumUrl().toString(), Expected(VELMORA_TEST_FORUM_URL, QStringLiteral("/bbs")));
        QCOMPARE(about::ReleasePageUrl().toString(),
                 Expected(VELMORA_TEST_RELEASE_URL, QStringLiteral("/releases/2.html")));
        QCOMPARE(about::BugReportAddress(), QString::fromUtf8(VELMORA_TEST_BUG_MAIL));
        QCOMPARE(about::BugReportMailUrl().scheme(), QStringLiteral("mailto"));
        QCOMPARE(about::BugReportMailUrl().path(), QString::fromUtf8(VELMORA_TEST_BUG_MAIL));
        QVERIFY(about::HomePageUrl().isValid());
        QVERIFY(about::ForumUrl().isValid());
        QVERIFY(about::ReleasePageUrl().isValid());
    }

    void buildDateIsADate() {
        QVERIFY2(QDate::fromString(about::BuildDate(), Qt::ISODate).isValid(),
                 qPrintable(about::BuildDate()));
    }

    void helpPageIsFoundBesideTheExecutable() {
        // The build copies the page beside this test program, as beside the velmora program.
        const QString beside =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("软件帮助.html"));
        // Must come before the comparison: the lookup gives this same path when it finds no page
        // at all, so the next line alone wouldn't prove that the page is there.
        QVERIFY2(QFile::exists(beside), qPrintable(beside));
        QCOMPARE(about::HelpFilePath(), beside);
        QCOMPARE(about::HelpFileUrl(), QUrl::fromLocalFile(beside));
    }

    void helpPageLookupOrder_data() {
        QTest::addColumn<bool>("besideHasPage");
        QTest::addColumn<bool>("dataHasPage");
        QTest::addColumn<QString>("expectedFolder");
        // Both folders hold the page here, so the order of the search alone decides.
        QTest::newRow("beside the executable first") << true << true << "bin";
        QTest::newRow("then the data folder") << false << true << "data";
        QTest::newRow("nowhere: the path beside the executable") << false << false << "bin";
    }
    void helpPageLookupOrder() {
        QFETCH(bool, besideHasPage);
        QFETCH(bool, dataHasPage);
        QFETCH(QString, expectedFolder);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString bin = root.filePath(QStringLiteral("bin"));
        const QString data = root.filePath(QStringLiteral("data"));
        // Both folders exist in every row, so the rows differ in the files alone.
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(data));
        const QString name = QStringLiteral("软件帮助.html");
        if (besideHasPage) {
            QVERIFY(Touch(QDir(bin).filePath(name)));
        }
        if (dataHasPage) {
            QVERIFY(Touch(QDir(data).filePath(name)));
        }

        // The order of the list is the order of the search, and its first folder is also the
        // answer when no folder has the page.
        QCOMPARE(about::FindHelpFile({bin, data}), QDir(root.filePath(expectedFolder)).filePath(name));
    }

    void anInstalledTreeUnderAnotherPrefixFindsItsOwnDataFolder() {
        // A package installs under /usr whatever prefix the build was configured for.
        const QString prefix = QStringLiteral("/opt/elsewhere");
        const QString bin = prefix + QLatin1Char('/') + QStringLiteral(VELMORA_TEST_BINDIR);
        // Works on the path as text: the prefix need not exist on this machine.
        const QStringList folders = about::HelpFileFolders(bin);
        // value(0) gives an empty string for an empty list, so that case fails the comparison
        // instead of stopping the program.
        QCOMPARE(folders.value(0), bin);
        // The data folder has to be worked out from the folder passed in; one fixed at build time
        // would lie under the configured prefix. Its place in the list is left open.
        QVERIFY2(folders.contains(prefix + QLatin1Char('/') + QStringLiteral(VELMORA_TEST_DATADIR) +
                                  QStringLiteral("/velmora")),
                 qPrintable(folders.join(QLatin1Char(';'))));
    }
};

QTEST_GUILESS_MAIN(LinksTest)
#include "links_test.moc"
