#pragma once
// The history journal on disk: the lines the main window keeps across restarts, appended as
// they are computed, so a crash or a kill loses none that was shown. No Qt.
//
// The format is UTF-8 text, one history line per LF-ended line, after a first line that names
// the format and its version (kJournalHeader). Inside a line, "\" and the control characters
// are written as escapes ("\\", "\n", "\r", "\xHH"), so a pasted line break can never split a
// history line in two and every byte below 0x20 in the file is a line end or damage.
//
// The journal is appended with write(2) of whole lines: a kill in the middle of one leaves its
// first part without an LF, and a reader drops a last line without its LF. Whatever does not
// read as a line of this format (a wrong first line, a broken escape, invalid UTF-8, a control
// byte, a line without "=", a line longer than kLongestJournalLine) is skipped, so a damaged or
// foreign file gives what it can and never an error.

#include "fileio/diskfiles.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace fileio {

inline constexpr std::string_view kJournalHeader = "velmora-history 1\n";
// A line in the file longer than this is skipped unread: a damaged file of one endless line
// must not take memory without end. A pasted sum of a million terms stays well below it.
inline constexpr std::size_t kLongestJournalLine = std::size_t{64} << 20;

// Appends `line` (UTF-8) to `out` as the journal holds it, escapes and LF included.
void AppendJournalLine(std::string& out, std::string_view line);

struct JournalReading {
    int error = 0;        // the error number of an open or read that failed, else 0
    bool missing = false; // no file at the path (error is then ENOENT)
    bool damaged = false; // something was skipped, or the file is no journal of this format
};

// Streams the journal at `path` in a fixed buffer and calls `line` with each good line, oldest
// first, unescaped; the view lasts until the next call. Only a regular file is read (a folder
// gives EISDIR, anything else EACCES). A reading that fails half way keeps the lines before.
JournalReading ReadJournal(SystemCalls& calls, const std::string& path,
                           const std::function<void(std::string_view)>& line);

// Appends whole lines to a journal with one write(2) a batch: a reader sees each batch's lines
// complete or, after a kill in the middle of a write, a last line without its LF.
class JournalAppender {
  public:
    explicit JournalAppender(SystemCalls& calls = HostSystemCalls()) : m_calls(calls) {}
    ~JournalAppender() { close(); }
    JournalAppender(const JournalAppender&) = delete;
    JournalAppender& operator=(const JournalAppender&) = delete;

    // Opens the regular file at `path` for appending, creating it (mode 0600: it holds what the
    // user computed) and writing the first line when it is empty. 0, or the error number.
    int open(const std::string& path);
    bool isOpen() const { return m_fd >= 0; }
    // Writes `lines` (whole lines) at the end of the file. 0, or the error number.
    int append(std::string_view lines);
    void close();

  private:
    SystemCalls& m_calls;
    int m_fd = -1;
};

// Removes the journal; no file there is no failure. 0, or the error number.
int RemoveJournal(SystemCalls& calls, const std::string& path);

} // namespace fileio
