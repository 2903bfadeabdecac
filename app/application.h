#pragma once
// The running program around the windows: its title, Qt's own texts in Simplified Chinese
// (buttons of message boxes, file dialogs, edit menus), and the last guard of the general
// error handler for a failure thrown in an event handler that no slot caught.

#include <QApplication>
#include <QIcon>

#include <memory>
#include <optional>

#include "app/errorhandler.h"
#include "ui/platform.h"

class MainWindow;

namespace app {

class Application : public QApplication {
    Q_OBJECT
  public:
    Application(int& argc, char** argv);

    void setErrorReporter(ErrorReporter* reporter) { m_reporter = reporter; }
    bool notify(QObject* receiver, QEvent* event) override;

  private:
    ErrorReporter* m_reporter = nullptr;
};

// The program's own options, answered before Qt needs a display: --help (-h) and --version (-V)
// print to standard output and give the exit status 0; otherwise nothing (go on).
std::optional<int> AnswerInformationOptions(int argc, char** argv);

// The arguments left after Qt took its own (-platform, -style, ...): the program takes none, so
// anything left is a usage error, reported on standard error with the exit status 2.
std::optional<int> RefuseLeftoverArguments(const QStringList& arguments);

// The program's icon, in the sizes the desktop asks for; the application gives it to every window.
QIcon ProgramIcon();

// Installs Qt's zh_CN translations; false when Qt's translation files are not installed.
bool LoadQtTranslations(QCoreApplication& application);

// The main window as the program makes it: the desktop's message boxes, dialogs, clipboard
// and URL opener, the settings file's usual place and the local disk.
std::unique_ptr<MainWindow> MakeProgramWindow(ui::QtPlatform& desktop);

} // namespace app
