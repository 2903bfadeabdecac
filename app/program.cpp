/*
 * Hands the main window a closure that builds the four tool windows and passes them back through
 * setToolWindows.
 */
#include "app/program.h"

#include "about/aboutdialog.h"
#include "app/mainwindow.h"
#include "tools/baseconv/baseconverterwindow.h"
#include "tools/root/rootdialog.h"
#include "tools/wording/wordingdialog.h"

namespace app {

void InstallToolWindows(MainWindow& main, ui::Platform platform) {
    MainWindow* window = &main;
    // The maker can run after this function has returned, so it holds its own copy of `platform`;
    // a reference to the parameter would dangle.
    main.setToolWindowMaker([window, platform] {
        auto* aboutDialog = new AboutDialog(platform.urls, window);
        auto* baseConverter = new BaseConverterWindow(platform.messages, window);
        auto* rootDialog = new RootDialog(
            platform.messages, [window](const QString& text) { window->appendToExpression(text); }, window);
        auto* wordingDialog = new WordingDialog([window] { return window->resultText(); }, window);
        window->setToolWindows(aboutDialog, baseConverter, rootDialog, wordingDialog);
    });
}

} // namespace app
