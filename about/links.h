#pragma once
// The addresses the help menu and the about box open, and the help page's place. The
// addresses, the author's name and the build date are settings of the build (CMake cache
// variables), so a packager changes them without touching code. Nothing here opens anything:
// callers hand the results to ui::UrlOpener.

#include <QString>
#include <QStringList>
#include <QUrl>

namespace about {

QUrl HomePageUrl();
QUrl ForumUrl();
QUrl ReleasePageUrl();
// A "mailto:" address for bug reports.
QUrl BugReportMailUrl();
// The bare mail address that BugReportMailUrl() opens, as the about box shows it.
QString BugReportAddress();

QString AuthorName();
// The date the program was built (configured), as YYYY-MM-DD.
QString BuildDate();
// "1.5": the program's version.
QString VersionText();

inline constexpr char16_t kHelpFileName[] = u"软件帮助.html";

// The help page's full path. Looked up beside the executable first (a build tree, a portable
// copy), then in the data folder of an installed program; when it is nowhere, the path beside
// the executable, so that opening it fails quietly like any other missing document.
QString HelpFilePath();
QUrl HelpFileUrl();

// The folders HelpFilePath() searches, in order, for an executable in executableDir.
QStringList HelpFileFolders(const QString& executableDir);
// The lookup itself: the first of the folders that holds the help page, else the first folder.
QString FindHelpFile(const QStringList& folders);

} // namespace about
