#pragma once
// The running program around the windows: its title, Qt's own texts in Simplified Chinese
// (buttons of message boxes, file dialogs, edit menus), and the last guard of the general
// error handler for a failure thrown in an event handler that no slot caught.

#include <QApplication>

#include <memory>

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

// Installs Qt's zh_CN translations; false when Qt's translation files are not installed.
bool LoadQtTranslations(QCoreApplication& application);

// The main window as the program makes it: the desktop's message boxes, dialogs, clipboard
// and URL opener, the settings file's usual place and the local disk.
std::unique_ptr<MainWindow> MakeProgramWindow(ui::QtPlatform& desktop);

} // namespace app
