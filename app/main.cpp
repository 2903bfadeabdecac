// velmora: creates the main window and shows it; the four tool windows are made as its children
// in their fixed order (about box, base converter, root dialog, wording window) as soon as the
// event loop runs, hidden, and live until the program ends. Making them after the show lets the
// main window appear without waiting for them; a command that needs one before then makes them
// at once. It runs until the main window closes.

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/program.h"

#include <QTimer>

int main(int argc, char** argv) {
    if (const auto status = app::AnswerInformationOptions(argc, argv))
        return *status;
    app::Application application(argc, argv);
    if (const auto status = app::RefuseLeftoverArguments(QCoreApplication::arguments()))
        return *status;
    const auto desktop = ui::MakeQtPlatform();
    const ui::Platform platform = ui::PlatformOf(*desktop);

    const auto window = app::MakeProgramWindow(*desktop);
    application.setErrorReporter(&window->errorReporter());
    MainWindow* main = window.get();
    app::InstallToolWindows(*main, platform);

    window->showCentred();
    QTimer::singleShot(0, main, [main] { main->makeToolWindows(); });
    const int status = application.exec();
    application.setErrorReporter(nullptr);
    return status;
}
