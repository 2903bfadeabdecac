/*
 * Builds a real MainWindow on fake desktop and file system objects and drives it through its
 * widgets, as a user would. The constructor writes the settings file first and then creates and
 * shows the window, so the window starts from those settings. Widgets and actions are looked up by
 * object name at each call, so the helpers still work after a test replaces `form`. `form` is
 * declared last and so destroyed first, while the fakes and the folder it was given still exist.
 */
#pragma once
// A main window built on the fakes, with its settings file in a fresh folder.

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/mainwindow.h"
#include "app/widgets.h"
#include "fakes.h"

struct Harness {
    fakes::Desktop desktop;
    fakes::FileSystem files;
    QTemporaryDir folder;
    std::unique_ptr<MainWindow> form;

    // `settings` is the settings file's content; a null array leaves the file missing.
    explicit Harness(const QByteArray& settings = QByteArray()) {
        if (!settings.isNull()) {
            QFile file(settingsPath());
            if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
                qFatal("cannot write the settings fixture");
        }
        // The QFile above has left its scope by now, which closes it and flushes its text before
        // the window is given the path.
        form = std::make_unique<MainWindow>(desktop.platform(), settingsPath(), files);
        form->show();
    }

    QString settingsPath() const { return folder.filePath(QStringLiteral("settings.ini")); }
    QString path(const QString& name) const { return folder.filePath(name); }

    // Ends the test program when the name or type does not match, so callers use the result
    // without a null check.
    template <class T> T* child(const char* name) const {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr)
            qFatal("no child %s", name);
        return found;
    }
    QLineEdit* expressionEdit() const { return child<QLineEdit>("expressionEdit"); }
    QLineEdit* resultEdit() const { return child<QLineEdit>("resultEdit"); }
    app::PrecisionBox* precisionBox() const { return child<app::PrecisionBox>("precisionBox"); }
    app::HistoryView* list() const { return child<app::HistoryView>("historyList"); }
    QAction* action(const char* name) const { return child<QAction>(name); }
    QPushButton* button(const char* name) const { return child<QPushButton>(name); }

    void setPrecision(const QString& text) { precisionBox()->setText(text); }
    // Types the expression and presses Enter in the expression box, as a user does.
    void calculate(const QString& expression) {
        expressionEdit()->setText(expression);
        QTest::keyClick(expressionEdit(), Qt::Key_Return);
    }
    // Read through the view's model from row 0 down, so the newest line comes first.
    QStringList lines() const {
        QStringList all;
        const QAbstractItemModel* model = list()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            all.append(model->index(row, 0).data().toString());
        return all;
    }
    void select(int row) const {
        list()->selectionModel()->select(list()->model()->index(row, 0), QItemSelectionModel::ClearAndSelect);
    }
};
