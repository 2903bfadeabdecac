// velmora: creates the main window and shows it; the four tool windows are made as its children
// in their fixed order (TForm2 to TForm5) as soon as the event loop runs, hidden, and live until
// the program ends. Making them after the show lets the main window appear without waiting for
// them; a command that needs one before then makes them at once. It runs until the main window
// closes.

#include "about/tform2.h"
#include "app/application.h"
#include "app/mainwindow.h"
#include "tools/baseconv/tform3.h"
#include "tools/root/tform4.h"
#include "tools/wording/tform5.h"

#include <QTimer>

int main(int argc, char** argv) {
    if (const auto status = app::AnswerInformationOptions(argc, argv))
        return *status;
    app::Application application(argc, argv);
    if (const auto status = app::RefuseLeftoverArguments(QCoreApplication::arguments()))
        return *status;
    const auto desktop = ui::MakeQtPlatform();
    const ui::Platform platform = ui::PlatformOf(*desktop);

    const auto form1 = app::MakeProgramWindow(*desktop);
    application.setErrorReporter(&form1->errorReporter());
    TForm1* main = form1.get();
    form1->setToolWindowMaker([main, platform] {
        auto* form2 = new TForm2(platform.urls, main);
        auto* form3 = new TForm3(platform.messages, main);
        auto* form4 = new TForm4(
            platform.messages, [main](const QString& text) { main->AppendToExpression(text); }, main);
        auto* form5 = new TForm5([main] { return main->resultText(); }, main);
        main->setToolWindows(form2, form3, form4, form5);
    });

    form1->showCentred();
    QTimer::singleShot(0, main, [main] { main->makeToolWindows(); });
    const int status = application.exec();
    application.setErrorReporter(nullptr);
    return status;
}
