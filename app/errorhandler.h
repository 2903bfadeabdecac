#pragma once
// The general error handler: every failure that no command handles itself ends up here, is
// shown in one message box (caption "Velmora", error icon) and the program goes on waiting
// for input. Slots run their work through guard(), so no exception ever reaches Qt.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <stdexcept>
#include <utility>

#include "ui/platform.h"

namespace app {

inline const QString kApplicationTitle = QStringLiteral("Velmora");

// A failure of the window's own commands (files, settings) with the text the user sees.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

// The failure's text as the box shows it: "." is added when the code of the last character
// is above that of "." ("Disk full" gains one; a text ending in "." or "!" does not).
QString ErrorMessageText(const QString& text);

// The user-facing text of the exception in flight (call only inside a catch block).
QString CurrentExceptionText();

class ErrorReporter {
public:
    ErrorReporter(ui::MessageBoxes& messages, QWidget* owner) : m_messages(messages), m_owner(owner) {}

    void setOwner(QWidget* owner) { m_owner = owner; }
    void report(const QString& text);
    // Runs `work`; whatever it throws is reported and swallowed.
    template <class Work> void guard(Work&& work) noexcept {
        try {
            std::forward<Work>(work)();
        } catch (...) {
            reportCurrentException();
        }
    }
    void reportCurrentException() noexcept;

private:
    ui::MessageBoxes& m_messages;
    QPointer<QWidget> m_owner;
};

} // namespace app
