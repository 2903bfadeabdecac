/*
 * Turns the exception in flight into a text and shows it in an error box over the owner window.
 */
#include "app/errorhandler.h"

#include "app/textconv.h"
#include "eval/errors.h"

namespace app {

QString ErrorMessageText(const QString& text) {
    if (!text.isEmpty() && text.back().unicode() > u'.')
        return text + u'.';
    return text;
}

QString CurrentExceptionText() {
    try {
        // Rethrows to sort the exception by type; with none in flight this would end the program.
        // Failure and bad_alloc derive from std::exception, so their handlers must stay above its
        // own.
        throw;
    } catch (const eval::EvalError& error) {
        return toUi(error.text());
    } catch (const Failure& error) {
        return error.text();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}

void ErrorReporter::report(const QString& text) {
    m_messages.show(m_owner, ErrorMessageText(text), kApplicationTitle, ui::MessageIcon::Error);
}

void ErrorReporter::reportCurrentException() noexcept {
    try {
        report(CurrentExceptionText());
    } catch (...) {
        // Showing the box itself failed (out of memory); there is nobody left to tell.
    }
}

} // namespace app
