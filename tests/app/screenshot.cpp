// Drives the program's main window as a user would (types an expression, presses Enter) and
// saves a picture of it: app_screenshot <output.png> [expression]. Used by scripts/screenshot.sh.

#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QTest>

#include "app/application.h"
#include "app/mainwindow.h"

int main(int argc, char** argv) {
    app::Application application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        qWarning("usage: app_screenshot <output.png> [expression]");
        return 2;
    }
    const QString expression =
        arguments.size() > 2 ? arguments.at(2) : QStringLiteral("{[(1+2)*3]^2}/4+sin30");
    const auto desktop = ui::MakeQtPlatform();
    const auto form = app::MakeProgramWindow(*desktop);
    form->showCentred();
    if (!QTest::qWaitForWindowExposed(form.get()))
        return 1;
    auto* expressionEdit = form->findChild<QLineEdit*>(QStringLiteral("expressionEdit"));
    QTest::keyClicks(expressionEdit, QStringLiteral("2*3.5-1"));
    QTest::keyClick(expressionEdit, Qt::Key_Return);
    QTest::keyClicks(expressionEdit, expression);
    QTest::keyClick(expressionEdit, Qt::Key_Return);
    QTest::keyClicks(expressionEdit, QStringLiteral("1+"));
    // The list lays itself out on the next turn of the event loop; do it now for the picture.
    form->findChild<QListView*>(QStringLiteral("historyList"))->doItemsLayout();
    return form->grab().save(arguments.at(1)) ? 0 : 1;
}
