// The program's own wiring: the window main() makes uses the desktop's real clipboard and the
// usual settings place, Qt speaks Simplified Chinese, and a failure thrown by an event handler
// reaches the general error handler instead of ending the program.

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include "app/application.h"
#include "app/mainwindow.h"
#include "app/settings.h"
#include "fakes.h"

namespace {

// Raises a std::runtime_error from inside event delivery when it gets QEvent::User; other events
// keep QObject's normal handling.
class Throwing final : public QObject {
  public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Broken handler");
        return QObject::event(event);
    }
};

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT
  private slots:
    void programWindowUsesTheDesktop();
    void qtTextsInChinese();
    void failureInEventHandlerIsReported();
    void settingsGoToTheConfigFolderNotBesideTheProgram();
};

void ProgramTest::programWindowUsesTheDesktop() {
    const auto desktop = ui::MakeQtPlatform();
    const auto form = app::MakeProgramWindow(*desktop);
    QCOMPARE(form->settingsPath(), app::DefaultSettingsPath());
    form->show();
    // Known text goes in first, so the last check cannot pass on something left in the clipboard:
    // the Enter below has to replace it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    auto* expressionEdit = form->findChild<QLineEdit*>(QStringLiteral("expressionEdit"));
    QVERIFY(expressionEdit != nullptr);
    expressionEdit->setText(QStringLiteral("6*7"));
    QTest::keyClick(expressionEdit, Qt::Key_Return);
    // Only the leading 42 is fixed here, so the number of decimals does not matter; the clipboard
    // must then match the whole text.
    QVERIFY(form->resultText().startsWith(QStringLiteral("42")));
    QCOMPARE(QGuiApplication::clipboard()->text(), form->resultText());
}

void ProgramTest::qtTextsInChinese() {
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_zh_CN.qm")))
        QSKIP("Qt's zh_CN translations (qt6-translations-l10n) are not installed");
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
}

void ProgramTest::failureInEventHandlerIsReported() {
    fakes::MessageBoxes messages;
    app::ErrorReporter reporter(messages, nullptr);
    // The cast relies on main() having created an app::Application, not a plain QApplication.
    auto* application = static_cast<app::Application*>(QCoreApplication::instance());
    application->setErrorReporter(&reporter);
    Throwing receiver;
    QEvent event(QEvent::User);
    // sendEvent delivers before it returns, so the report is already recorded when the reporter is
    // detached.
    QCoreApplication::sendEvent(&receiver, &event);
    // Detached before the checks: a failing QCOMPARE returns at once, and the application would
    // keep a pointer to a destroyed local reporter.
    application->setErrorReporter(nullptr);
    QCOMPARE(messages.texts(), QStringList{QStringLiteral("Velmora|Broken handler.")});
    QCOMPARE(messages.shown.front().icon, ui::MessageIcon::Error);
}

void ProgramTest::settingsGoToTheConfigFolderNotBesideTheProgram() {
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/settings.ini");
    QVERIFY2(!QFile::exists(beside), "a settings.ini beside the test program would be a portable copy");
    QTemporaryDir config;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    // qgetenv gives an empty array for both an unset and an empty variable, so this flag decides
    // between restoring and unsetting.
    const bool hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // Must come before the window is made, so that its settings path falls inside the temporary
    // folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const auto desktop = ui::MakeQtPlatform();
    const auto form = app::MakeProgramWindow(*desktop);
    const QString path = form->settingsPath();
    form->show();
    // The result is kept and checked only after the environment is restored, because a failing
    // QVERIFY would return early and leave the changed variable to later tests.
    const bool closed = form->close();
    if (hadConfig)
        qputenv("XDG_CONFIG_HOME", oldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
    QVERIFY(closed);
    QCOMPARE(path, config.filePath(QStringLiteral("velmora/settings.ini")));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The window still exists here, so the file must be complete once close() has returned,
    // without waiting for the destructor.
    QCOMPARE(written.readAll(), QByteArray("[Settings]\nfs=2\n"));
    QVERIFY(!QFile::exists(beside));
}

int main(int argc, char** argv) {
    app::Application application(argc, argv);
    ProgramTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "program_test.moc"
