#pragma once
// Recording stand-ins for the desktop (message boxes, dialogs, clipboard, URL opener) and for
// the disk, so the window's tests never wait on a modal box and can make any file fail.

#include <QDialog>
#include <QList>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>

#include "app/files.h"
#include "ui/platform.h"

namespace fakes {

struct Message {
    QWidget* owner = nullptr;
    QString text;
    QString caption;
    ui::MessageIcon icon = ui::MessageIcon::Warning;
};

struct MessageBoxes final : ui::MessageBoxes {
    QList<Message> shown;
    QList<Message> asked;
    std::deque<bool> answers;         // askYesNo answers in turn; 否 when none is left
    std::function<void()> whileShown; // runs as a box is shown, to look at the window behind it

    void show(QWidget* owner, const QString& text, const QString& caption, ui::MessageIcon icon) override {
        shown.append(Message{owner, text, caption, icon});
        if (whileShown)
            whileShown();
    }
    bool askYesNo(QWidget* owner, const QString& text, const QString& caption) override {
        asked.append(Message{owner, text, caption, ui::MessageIcon::Warning});
        if (answers.empty())
            return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QStringList texts() const {
        QStringList all;
        for (const Message& message : shown)
            all.append(message.caption + u'|' + message.text);
        return all;
    }
};

struct FileDialogs final : ui::FileDialogs {
    QString openAnswer;
    QString saveAnswer;                // answers every fresh save dialog (no initial name)
    std::deque<QString> reopenAnswers; // answer the dialogs opened again with a name, in turn;
                                       // a cancel when none is left
    QStringList titles;
    QStringList filters;
    QStringList initialNames; // of every save dialog

    QString openFile(QWidget*, const QString& title, const QString& filter) override {
        titles.append(title);
        filters.append(filter);
        return openAnswer;
    }
    QString saveFile(QWidget*, const QString& title, const QString& filter,
                     const QString& initialName) override {
        titles.append(title);
        filters.append(filter);
        initialNames.append(initialName);
        if (initialName.isEmpty())
            return saveAnswer;
        if (reopenAnswers.empty())
            return QString();
        const QString answer = reopenAnswers.front();
        reopenAnswers.pop_front();
        return answer;
    }
};

struct Clipboard final : ui::Clipboard {
    QString text;
    int writes = 0;
    void setText(const QString& value) override {
        text = value;
        ++writes;
    }
};

struct UrlOpener final : ui::UrlOpener {
    QList<QUrl> opened;
    void open(const QUrl& url) override { opened.append(url); }
};

// The local disk, except that reading or writing fails with a chosen error number.
struct FileSystem final : app::FileSystem {
    int readError = 0;
    int writeError = 0;

    bool exists(const QString& path) override { return app::LocalFiles().exists(path); }
    QByteArray read(const QString& path) override {
        if (readError != 0)
            throw app::IoError(readError);
        return app::LocalFiles().read(path);
    }
    void makeDirectories(const QString& folder) override {
        if (writeError != 0)
            throw app::IoError(writeError);
        app::LocalFiles().makeDirectories(folder);
    }
    void writeAtomically(const QString& path, const QByteArray& bytes) override {
        if (writeError != 0)
            throw app::IoError(writeError);
        app::LocalFiles().writeAtomically(path, bytes);
    }
};

// A tool window that records being opened instead of running a modal loop.
class Dialog final : public QDialog {
public:
    using QDialog::QDialog;
    int opened = 0;
    int exec() override {
        ++opened;
        return QDialog::Rejected;
    }
};

struct Desktop {
    MessageBoxes messages;
    FileDialogs dialogs;
    Clipboard clipboard;
    UrlOpener urls;
    ui::Platform platform() { return ui::Platform{messages, dialogs, clipboard, urls}; }
};

} // namespace fakes
