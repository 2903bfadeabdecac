// A writer for kill_writers.sh to kill at a random instant; it does one of two things:
//
//   export_driver export TARGET LINES TIMES SETTINGS
//     builds the main window on the desktop fakes and the local disk (its settings file at
//     SETTINGS, away from the target's folder), calculates "1+1", adds lines "1+0=1.00" ...
//     "LINES+0=LINES.00" (oldest first) to the history, and exports it over TARGET TIMES times,
//     answering the save dialog with TARGET and the replace question with yes. Filling the
//     history takes far longer than one export, so exporting again and again is what lets a
//     kill land in the middle of a write;
//
//   export_driver settings PATH COUNT
//     writes the precision to the settings file at PATH COUNT times, 7 and 3 in turn, as the
//     window does at closing.
//
// Exit status 0 when everything was written, 1 when a write failed, 2 for wrong arguments.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/history.h"
#include "app/mainwindow.h"
#include "app/settings.h"
#include "app/widgets.h"
#include "fakes.h"

namespace {

// A count given as decimal digits; -1 for anything else.
long Count(const char* text) {
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && count >= 0 ? count : -1;
}

int Export(int argc, char** argv, const QString& target, long lines, long times, const QString& settings) {
    QApplication application(argc, argv);
    fakes::Desktop desktop;
    MainWindow window(desktop.platform(), settings, app::LocalFiles());
    window.show();

    // A real calculation first: the export command is enabled once the history has a line.
    auto* expression = window.findChild<QLineEdit*>(QStringLiteral("expressionEdit"));
    auto* list = window.findChild<app::HistoryView*>(QStringLiteral("historyList"));
    auto* exportAction = window.findChild<QAction*>(QStringLiteral("exportAction"));
    auto* history = list ? qobject_cast<app::HistoryModel*>(list->model()) : nullptr;
    if (!expression || !history || !exportAction) {
        std::fputs("export_driver: the window lacks the expression box, the history or the export command\n",
                   stderr);
        return 1;
    }
    expression->setText(QStringLiteral("1+1"));
    QTest::keyClick(expression, Qt::Key_Return);

    // Added to the model directly: calculating every line would take most of the kill script's
    // time, and the lines' text is all the export reads.
    for (long n = 1; n <= lines; ++n) {
        const QString number = QString::fromStdString(std::to_string(n));
        history->prepend(number + QStringLiteral("+0=") + number + QStringLiteral(".00"), 80);
    }

    desktop.dialogs.saveAnswer = target;
    for (long n = 0; n < times; ++n) {
        desktop.messages.answers = {true};
        exportAction->trigger();
        const QStringList shown = desktop.messages.texts();
        if (shown.isEmpty() || !shown.last().endsWith(QStringLiteral("保存计算结果文件成功！"))) {
            std::fprintf(stderr, "export_driver: the export did not succeed: %s\n",
                         qPrintable(shown.join(u'\n')));
            return 1;
        }
    }
    return 0;
}

int WriteSettings(const QString& path, long count) {
    const app::SettingsFile settings(path, app::LocalFiles());
    try {
        for (long n = 0; n < count; ++n)
            settings.writePrecision(n % 2 == 0 ? 7 : 3);
    } catch (const app::Failure& failure) {
        std::fprintf(stderr, "export_driver: %s\n", qPrintable(failure.text()));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    const long count = argc > 3 ? Count(argv[3]) : -1;
    if (mode == "export" && argc == 6 && count >= 0 && Count(argv[4]) >= 0)
        return Export(argc, argv, QString::fromLocal8Bit(argv[2]), count, Count(argv[4]),
                      QString::fromLocal8Bit(argv[5]));
    if (mode == "settings" && argc == 4 && count >= 0)
        return WriteSettings(QString::fromLocal8Bit(argv[2]), count);
    std::fputs(
        "usage: export_driver export TARGET LINES TIMES SETTINGS | export_driver settings PATH COUNT\n",
        stderr);
    return 2;
}
