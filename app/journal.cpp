#include "app/journal.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string_view>
#include <utility>

#include "app/history.h"

namespace app {

namespace {

// Lines wait for a flush until this many bytes of them do: a list of millions of lines is
// written a batch at a time, not a write(2) a line.
constexpr std::size_t kBatchBytes = std::size_t{256} << 10;

void AppendLine(std::string& out, QStringView line) {
    const QByteArray utf8 = line.toUtf8();
    fileio::AppendJournalLine(out, std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

} // namespace

QString UserStateFolder() {
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && QDir::isAbsolutePath(state))
        return state;
    return QDir(QDir::homePath()).filePath(QStringLiteral(".local/state"));
}

QString DefaultJournalPath() {
    return QDir(UserStateFolder()).filePath(QStringLiteral("velmora/history"));
}

Journal::Journal(QString path, const HistoryModel& history, FileSystem& files, SystemCalls& calls)
    : m_path(std::move(path)), m_nativePath(QFile::encodeName(m_path).toStdString()), m_history(history),
      m_files(files), m_calls(calls), m_appender(calls) {}

void Journal::restore(const std::function<void(const QString&)>& add) {
    m_on = true;
    m_failed = false;
    m_inStep = false;
    const fileio::JournalReading reading =
        fileio::ReadJournal(m_calls, m_nativePath, [&add](std::string_view line) {
            add(QString::fromUtf8(QByteArrayView(line.data(), static_cast<qsizetype>(line.size()))));
        });
    m_inStep = reading.error == 0 && !reading.damaged;
}

void Journal::turnOn() {
    m_on = true;
    rewrite();
}

void Journal::turnOff() {
    m_on = false;
    m_inStep = false;
    m_failed = false;
    m_unreportedError = 0;
    m_pending = std::string();
    m_appender.close();
    if (const int error = fileio::RemoveJournal(m_calls, m_nativePath); error != 0)
        throw Failure(QStringLiteral("Unable to write to %1: %2")
                          .arg(QDir::toNativeSeparators(m_path), IoErrorText(error)));
}

void Journal::add(QStringView line) {
    if (!m_on || m_failed)
        return;
    AppendLine(m_pending, line);
    if (m_pending.size() >= kBatchBytes)
        writePending();
}

void Journal::flush() {
    writePending();
    if (const int error = std::exchange(m_unreportedError, 0); error != 0)
        throw Failure(QStringLiteral("Unable to write to %1: %2")
                          .arg(QDir::toNativeSeparators(m_path), IoErrorText(error)));
}

void Journal::rewrite() {
    if (!m_on)
        return;
    m_failed = false;
    m_inStep = false;
    flush();
}

void Journal::writePending() noexcept {
    if (!m_on || m_failed) {
        m_pending.clear();
        return;
    }
    if (!m_inStep) {
        try {
            replaceFromHistory();
        } catch (const IoError& error) {
            fail(error.code());
        } catch (...) {
            fail(EIO);
        }
        return;
    }
    if (m_pending.empty())
        return;
    int error = m_appender.isOpen() ? 0 : m_appender.open(m_nativePath);
    if (error == 0)
        error = m_appender.append(m_pending);
    m_pending.clear();
    if (error != 0)
        fail(error);
}

// The history's lines, noted ones included, replace the file; an appender open on the old
// file would write to a file no longer under the name, so it is opened afresh next time.
void Journal::replaceFromHistory() {
    m_appender.close();
    m_pending.clear();
    m_files.makeDirectories(QFileInfo(m_path).absolutePath());
    m_files.replaceFile(m_path, [this](ByteWriter& file) {
        std::string batch(fileio::kJournalHeader);
        m_history.forEachLineOldestFirst([&](QStringView line) {
            AppendLine(batch, line);
            if (batch.size() >= kBatchBytes) {
                file.write(batch);
                batch.clear();
            }
        });
        file.write(batch);
    });
    m_inStep = true;
}

void Journal::fail(int error) noexcept {
    m_failed = true;
    m_inStep = false;
    m_pending.clear();
    m_appender.close();
    m_unreportedError = error;
}

} // namespace app
