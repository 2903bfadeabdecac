/*
 * Supplies the steps of starting the program and the application object that guards its event
 * loop. The two argument checks return an exit status to stop with, or nothing to go on.
 * Application's constructor then sets the name, translations and icon before any window is made
 * through MakeProgramWindow(). From there on, events pass through notify(), which hands escaped
 * exceptions to the reporter.
 */
#include "app/application.h"

#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

#include "about/links.h"
#include "app/mainwindow.h"
#include "app/settings.h"

// The resources of a static library are registered by name, outside any namespace.
static void RegisterIconResource() {
    Q_INIT_RESOURCE(icon);
}

namespace app {

namespace {

constexpr int kUsageError = 2;

// Its options must match the manual page velmora(1): a test compares the two.
constexpr const char* kUsage =
    "用法：velmora [选项]\n"
    "打开 Velmora 算式计算器的窗口。\n"
    "选项：\n"
    "  -h, --help      显示本说明\n"
    "  -V, --version   显示版本号\n"
    "此外接受 Qt 程序的通用选项（见 man velmora）。\n"
    "精度和“退出后保留历史记录”的设置保存在 $XDG_CONFIG_HOME/velmora/settings.ini\n"
    "（默认 ~/.config/velmora/settings.ini）；程序所在的文件夹里已有 settings.ini 时改用该文件。\n"
    "保留的历史记录在 $XDG_STATE_HOME/velmora/history（默认 ~/.local/state/velmora/history）。\n";

} // namespace

// argc is a reference because QApplication removes its own options from it and goes on using it;
// argc and argv must outlive this object.
Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(kApplicationTitle);
    // The installed desktop entry's id: Wayland shells match the windows to the entry by it.
    setDesktopFileName(QStringLiteral("org.example.velmora"));
    LoadQtTranslations(*this);
    // Every window without an icon of its own (all of them) shows the program's.
    setWindowIcon(ProgramIcon());
}

QIcon ProgramIcon() {
    // Registering here lets the icon be made even when no Application was constructed.
    RegisterIconResource();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/velmora/icon/%1.png").arg(size), QSize(size, size));
    return icon;
}

// Qt does not support exceptions unwinding through its event loop, so they stop here and the event
// counts as unhandled. Until setErrorReporter() is called the failure is dropped without a
// message. The reporter is not owned and must stay alive while events are delivered.
bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        if (m_reporter != nullptr)
            m_reporter->reportCurrentException();
        return false;
    }
}

// The first match wins: "-V -h" prints the version only. Other arguments are passed over, to be
// judged later by RefuseLeftoverArguments().
std::optional<int> AnswerInformationOptions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "-V") == 0 || std::strcmp(argv[i], "--version") == 0) {
            std::printf("velmora %s\n", about::VersionText().toUtf8().constData());
            return 0;
        }
    }
    return std::nullopt;
}

// Element 0 is the program's name, so a list of one is fine. Only the first leftover is named:
// "velmora -x file" complains about "-x".
std::optional<int> RefuseLeftoverArguments(const QStringList& arguments) {
    if (arguments.size() <= 1)
        return std::nullopt;
    const QString& first = arguments.at(1);
    const QString message = first.startsWith(u'-') ? QStringLiteral("未知选项：%1").arg(first)
                                                   : QStringLiteral("不接受参数：%1").arg(first);
    std::fprintf(stderr, "velmora: %s\n%s", message.toUtf8().constData(), kUsage);
    return kUsageError;
}

bool LoadQtTranslations(QCoreApplication& application) {
    // The application owns the translator, which must live as long as it is installed; one that
    // failed to load is deleted at once instead of lingering until exit.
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
