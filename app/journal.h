#pragma once
// The history kept across restarts, when the user asks for it: every line the history gains is
// appended to a journal file (fileio/journalfile.h has the format) before the window shows it,
// so a crash or a kill loses nothing already seen, and the next start reads the lines back.
// Deleting a line or clearing the history rewrites the journal from the history in one step
// (FileSystem::replaceFile, streamed a batch at a time, so memory does not grow with it).
//
// Journal failures never stop a calculation: the first one is reported once, and the journal
// then rests until the user deletes, clears, or turns the option on again, each of which writes
// it afresh.

#include <QString>
#include <QStringView>

#include <functional>
#include <string>

#include "app/files.h"
#include "fileio/journalfile.h"

namespace app {

class HistoryModel;

// The user's state folder: $XDG_STATE_HOME when it holds an absolute path, else
// $HOME/.local/state (an unset, empty or relative value is ignored, as the XDG base directory
// rules ask).
QString UserStateFolder();

// Where the journal lives: "velmora/history" in the user's state folder.
QString DefaultJournalPath();

class Journal {
  public:
    Journal(QString path, const HistoryModel& history, FileSystem& files,
            SystemCalls& calls = HostSystemCalls());

    const QString& path() const { return m_path; }
    bool isOn() const { return m_on; }

    // Turns the journal on and gives `add` its lines, oldest first. Never fails: what cannot be
    // read is skipped, and a journal that was damaged, missing or unreadable is written afresh
    // from the history at the next write.
    void restore(const std::function<void(const QString&)>& add);
    // Turns the journal on and writes every line the history holds to it. Throws Failure.
    void turnOn();
    // Stops writing and removes the journal. Throws Failure.
    void turnOff();

    // Notes a line the history just gained; it reaches the disk at the next flush(), or at
    // once when enough lines wait. Never throws.
    void add(QStringView line);
    // Writes the lines that wait. Throws Failure for the first failure since the last one
    // reported.
    void flush();
    // After a deletion or a clear: writes the journal afresh from the history. Throws Failure.
    void rewrite();

  private:
    void writePending() noexcept;
    void replaceFromHistory();
    void fail(int error) noexcept;

    QString m_path;
    std::string m_nativePath;
    const HistoryModel& m_history;
    FileSystem& m_files;
    SystemCalls& m_calls;
    fileio::JournalAppender m_appender;
    std::string m_pending; // lines noted and not yet written, as the journal holds them
    bool m_on = false;
    bool m_inStep = false; // the file holds exactly the lines written so far
    bool m_failed = false; // writing rests after a failure
    int m_unreportedError = 0;
};

} // namespace app
