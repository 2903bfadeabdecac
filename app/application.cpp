#include "app/application.h"

#include <QLibraryInfo>
#include <QTranslator>

#include "app/mainwindow.h"
#include "app/settings.h"

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(kApplicationTitle);
    LoadQtTranslations(*this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (m_reporter != nullptr)
            m_reporter->reportCurrentException();
        return false;
    }
}

bool LoadQtTranslations(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

std::unique_ptr<MainWindow> MakeProgramWindow(ui::QtPlatform& desktop) {
    return std::make_unique<MainWindow>(ui::PlatformOf(desktop), DefaultSettingsPath(), LocalFiles());
}

} // namespace app
