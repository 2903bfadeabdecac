/*
 * Turns the build's UTF-8 constants into the strings and URLs the program shows or opens, and
 * finds the help page. HelpFileUrl() wraps HelpFilePath(), which passes the list from
 * HelpFileFolders() to FindHelpFile(). Of these two, only the latter checks the disk, so a listed
 * folder need not exist.
 */
#include "about/links.h"

#include "about/buildconfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace about {

QUrl HomePageUrl() {
    return QUrl(QString::fromUtf8(build::kHomePageUrl));
}

QUrl ForumUrl() {
    return QUrl(QString::fromUtf8(build::kForumUrl));
}

QUrl ReleasePageUrl() {
    return QUrl(QString::fromUtf8(build::kReleasePageUrl));
}

QString BugReportAddress() {
    return QString::fromUtf8(build::kBugMailAddress);
}

QUrl BugReportMailUrl() {
    return QUrl(QStringLiteral("mailto:") + BugReportAddress());
}

QString AuthorName() {
    return QString::fromUtf8(build::kAuthor);
}

QString BuildDate() {
    return QString::fromUtf8(build::kBuildDate);
}

QString VersionText() {
    return QString::fromUtf8(build::kVersion);
}

QStringList HelpFileFolders(const QString& executableDir) {
    QStringList folders{executableDir};
    // With a data setting of "../share/x", "/opt/x/bin" gives "/opt/x/share/x". Cleaning both
    // added folders lets the duplicate check below match them when they differ only in spelling.
    const QString relative =
        QDir::cleanPath(executableDir + QLatin1Char('/') + QString::fromUtf8(build::kDataDirFromBinDir));
    const QString installed = QDir::cleanPath(QString::fromUtf8(build::kInstalledDataDir));
    for (const QString& folder : {relative, installed}) {
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    return folders;
}

QString FindHelpFile(const QStringList& folders) {
    const QString name = QString::fromUtf16(kHelpFileName);
    for (const QString& folder : folders) {
        const QString path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    // With no folders at all the result is the bare name, relative to the working directory.
    return folders.isEmpty() ? name : QDir(folders.first()).filePath(name);
}

QString HelpFilePath() {
    return FindHelpFile(HelpFileFolders(QCoreApplication::applicationDirPath()));
}

QUrl HelpFileUrl() {
    return QUrl::fromLocalFile(HelpFilePath());
}

} // namespace about
