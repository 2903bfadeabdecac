#pragma once
// The few places where the windows meet the desktop: message boxes, file dialogs, the
// clipboard and the URL opener. Windows receive them at construction; the program passes the
// Qt implementations (MakeQtPlatform), tests pass recording fakes so nothing waits on a modal box.

#include <QString>
#include <QUrl>

#include <memory>

class QFont;
class QWidget;

namespace ui {

enum class MessageIcon { Warning, Information, Error };

struct MessageBoxes {
    virtual ~MessageBoxes() = default;
    // A modal box owned by `owner` with one OK button.
    virtual void show(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) = 0;
    // A modal question owned by `owner` with the buttons 是 and 否; true for 是.
    virtual bool askYesNo(QWidget* owner, const QString& text, const QString& caption) = 0;
};

// The narrowest message box whose caption a window manager shows whole, for a box in `font`.
int MinimumMessageBoxWidth(const QFont& font, const QString& caption);

struct FileDialogs {
    virtual ~FileDialogs() = default;
    // Empty when the user cancels.
    virtual QString openFile(QWidget* owner, const QString& title, const QString& filter) = 0;
    // The save dialog does not ask about replacing an existing file: the caller may still change
    // the name, and asks about the one it writes. `initialName` (a path or a bare name) stands
    // selected in the name box, to be typed over; empty for a fresh dialog.
    virtual QString saveFile(QWidget* owner, const QString& title, const QString& filter,
                             const QString& initialName) = 0;
};

struct Clipboard {
    virtual ~Clipboard() = default;
    virtual void setText(const QString& text) = 0;
};

struct UrlOpener {
    virtual ~UrlOpener() = default;
    // Hands the address to the desktop's default handler; the outcome is not examined.
    virtual void open(const QUrl& url) = 0;
};

struct Platform {
    MessageBoxes& messages;
    FileDialogs& files;
    Clipboard& clipboard;
    UrlOpener& urls;
};

// The real desktop implementations; the returned object owns them. The type stays opaque, so
// the pointer carries a deleter defined where the type is complete.
struct QtPlatform;
struct QtPlatformDeleter {
    void operator()(QtPlatform* qt) const noexcept;
};
using QtPlatformPtr = std::unique_ptr<QtPlatform, QtPlatformDeleter>;
QtPlatformPtr MakeQtPlatform();
Platform PlatformOf(QtPlatform& qt);

} // namespace ui
