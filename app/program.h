#pragma once
// The program's wiring of the main window to the four tool windows, shared by main() and the
// session tests that drive the program as it ships.

#include "ui/platform.h"

class MainWindow;

namespace app {

// Gives `main` the maker of its tool windows (AboutDialog, BaseConverterWindow, RootDialog,
// WordingDialog, in that order, as its children), which it runs the first time one is needed.
void InstallToolWindows(MainWindow& main, ui::Platform platform);

} // namespace app
