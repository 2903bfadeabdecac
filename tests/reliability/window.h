#pragma once
// A main window on the recording desktop fakes whose files go through the real local-disk
// logic on system calls the test can make fail, with its settings file in a fresh folder.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/mainwindow.h"
#include "app/widgets.h"
#include "fakes.h"
#include "faultycalls.h"

struct FaultyWindow {
    fakes::Desktop desktop;
    faults::FaultyCalls calls;
    std::unique_ptr<app::FileSystem> files = app::MakeLocalFiles(calls);
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> form;

    // `settings` is the settings file's content; a null array leaves the file missing.
    explicit FaultyWindow(const QByteArray& settings = QByteArray()) {
        if (!settings.isNull())
            Write(settingsPath(), settings);
        form = std::make_unique<MainWindow>(desktop.platform(), settingsPath(), *files);
        form->show();
    }

    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture %s", qPrintable(path));
    }
    static QByteArray Read(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return file.readAll();
    }

    QString settingsPath() const { return folder.filePath(QStringLiteral("settings.ini")); }
    QString path(const QString& name) const { return folder.filePath(name); }
    // Everything in the folder, hidden files included: a temporary left behind shows here.
    QStringList entries() const {
        return QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    template <class T> T* child(const char* name) const {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no child %s", name);
        return found;
    }
    QLineEdit* expressionEdit() const { return child<QLineEdit>("expressionEdit"); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    void calculate(const QString& expression) {
        expressionEdit()->setText(expression);
        QTest::keyClick(expressionEdit(), Qt::Key_Return);
    }
    QStringList lines() const {
        QStringList all;
        const QAbstractItemModel* model = child<app::HistoryView>("historyList")->model();
        for (int row = 0; row < model->rowCount(); ++row)
            all.append(model->index(row, 0).data().toString());
        return all;
    }
    QString lastMessage() const {
        const QStringList texts = desktop.messages.texts();
        return texts.isEmpty() ? QString() : texts.last();
    }
};
