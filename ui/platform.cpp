#include "ui/platform.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>

namespace ui {

namespace {

QMessageBox::Icon toQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        break;
    }
    return QMessageBox::Warning;
}

} // namespace

int MinimumMessageBoxWidth(const QFont& font, const QString& caption) {
    // A window manager sets the caption in its own, often larger, bold face, and takes room
    // for the window icon, the buttons and the padding around them.
    QFont title = font;
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() > 0 ? title.pointSizeF() * 1.25 : 12);
    constexpr int kTitleBarDecorations = 200;
    return QFontMetrics(title).horizontalAdvance(caption) + kTitleBarDecorations;
}

namespace {

// A box sizes itself to its text, and a window manager elides a caption that does not fit the
// title bar ("Vel…ora" over "File not found."); a strut in the box's layout keeps it wider.
void KeepCaptionWhole(QMessageBox& box, const QString& caption) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr)
        return;
    grid->addItem(new QSpacerItem(MinimumMessageBoxWidth(box.font(), caption), 0, QSizePolicy::Fixed,
                                  QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

class QtMessageBoxes final : public MessageBoxes {
public:
    void show(QWidget* owner, const QString& text, const QString& caption, MessageIcon icon) override {
        QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, owner);
        KeepCaptionWhole(box, caption);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    bool askYesNo(QWidget* owner, const QString& text, const QString& caption) override {
        QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, owner);
        QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        KeepCaptionWhole(box, caption);
        box.setDefaultButton(no);
        box.setEscapeButton(no);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
        return box.clickedButton() == yes;
    }
};

class QtFileDialogs final : public FileDialogs {
public:
    QString openFile(QWidget* owner, const QString& title, const QString& filter) override {
        return QFileDialog::getOpenFileName(owner, title, QString(), filter);
    }
    QString saveFile(QWidget* owner, const QString& title, const QString& filter,
                     const QString& initialName) override {
        // A path opens the dialog in its folder with its name in the name box.
        return QFileDialog::getSaveFileName(owner, title, initialName, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    }
};

class QtClipboard final : public Clipboard {
public:
    void setText(const QString& text) override { QApplication::clipboard()->setText(text); }
};

class QtUrlOpener final : public UrlOpener {
public:
    void open(const QUrl& url) override { QDesktopServices::openUrl(url); }
};

} // namespace

struct QtPlatform {
    QtMessageBoxes messages;
    QtFileDialogs files;
    QtClipboard clipboard;
    QtUrlOpener urls;
};

void QtPlatformDeleter::operator()(QtPlatform* qt) const noexcept { delete qt; }

QtPlatformPtr MakeQtPlatform() { return QtPlatformPtr(new QtPlatform); }

Platform PlatformOf(QtPlatform& qt) { return Platform{qt.messages, qt.files, qt.clipboard, qt.urls}; }

} // namespace ui
