/*
 * Stores history lines as escaped text and reads them back. AppendJournalLine() and DecodeLine()
 * are each other's inverse and must change together. JournalAppender::open() puts the header into
 * an empty file by way of append(), which later adds the caller's batches. ReadJournal() joins
 * buffer pieces into lines, compares the first with the header and hands the decoded others to the
 * callback; a bad line only sets `damaged`, while a wrong first line ends the reading.
 */
#include "fileio/journalfile.h"

#include "fileio/callerrors.h"
#include "fileio/textcodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <utility>

namespace fileio {

namespace {

using detail::CloseQuietly;
using detail::LastError;

// O_NONBLOCK keeps the open of a FIFO put where the journal belongs from waiting for good.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
constexpr std::size_t kReadBuffer = std::size_t{64} << 10;

// Bytes from 0x80 up pass unchanged, so UTF-8 characters stay whole; the unsigned parameter keeps
// them from comparing as negative.
bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == '\\';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Lower case is accepted too, though AppendJournalLine() writes upper case.
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The history line a journal line holds, or false when it holds none.
bool DecodeLine(std::string_view raw, std::string& decoded, std::string_view& line) {
    // Checking the raw bytes is enough: an escape yields only a backslash or a control character,
    // which cannot make valid UTF-8 invalid.
    Utf8Check utf8;
    if (!utf8.feed(raw) || !utf8.complete())
        return false;
    if (std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
        return false;
    if (raw.find('\\') == std::string_view::npos) {
        // Without escapes the result is a view of `raw` itself, which saves a copy; otherwise it
        // views `decoded`. Either way it ends when the caller reuses that string.
        line = raw;
    } else {
        decoded.clear();
        for (std::size_t at = 0; at < raw.size(); ++at) {
            if (raw[at] != '\\') {
                decoded += raw[at];
                continue;
            }
            // Steps to the character after the backslash; a backslash at the very end is a broken
            // escape.
            if (++at == raw.size())
                return false;
            switch (raw[at]) {
            case '\\':
                decoded += '\\';
                break;
            case 'n':
                decoded += '\n';
                break;
            case 'r':
                decoded += '\r';
                break;
            case 'x': {
                // `at` stands on the x, and two digits must follow. In a=\x1 the size is 5 and
                // `at` is 3, which leaves 2, so the line is refused.
                if (raw.size() - at < 3)
                    return false;
                const int high = HexValue(raw[at + 1]);
                const int low = HexValue(raw[at + 2]);
                // Only control characters may be written this way: \x1F gives 31 and passes, \x41
                // gives 65 and is refused.
                if (high < 0 || low < 0 || high * 16 + low >= 0x20)
                    return false;
                decoded += static_cast<char>(high * 16 + low);
                // Stops on the second digit, as the loop's own step moves past it.
                at += 2;
                break;
            }
            default:
                return false;
            }
        }
        line = decoded;
    }
    return line.find('=') != std::string_view::npos;
}

int RegularFileError(const struct stat& info) {
    if (S_ISREG(info.st_mode))
        return 0;
    return S_ISDIR(info.st_mode) ? EISDIR : EACCES;
}

} // namespace

void AppendJournalLine(std::string& out, std::string_view line) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.reserve(out.size() + line.size() + 1);
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        if (!NeedsEscape(byte)) {
            out += c;
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            // High half first: the byte 0x1B becomes \x1B, from 1 and 11.
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        }
    }
    out += '\n';
}

JournalReading ReadJournal(SystemCalls& calls, const std::string& path,
                           const std::function<void(std::string_view)>& line) {
    JournalReading reading;
    errno = 0;
    const int fd = calls.open(path.c_str(), O_RDONLY | kOpenFlags, 0);
    if (fd < 0) {
        reading.error = LastError();
        // A file that is not there counts as missing, not as damaged.
        reading.missing = reading.error == ENOENT;
        reading.damaged = !reading.missing;
        return reading;
    }
    struct stat info {};
    errno = 0;
    if (calls.fstat(fd, &info) != 0 || RegularFileError(info) != 0) {
        // errno was zeroed before fstat, so a nonzero value means that the call failed; zero means
        // that it worked and the file is of the wrong kind.
        reading.error = errno != 0 ? LastError() : RegularFileError(info);
        reading.damaged = true;
        CloseQuietly(calls, fd);
        return reading;
    }

    const auto buffer = std::make_unique_for_overwrite<char[]>(kReadBuffer);
    std::string current;   // the line read so far
    std::string decoded;   // its unescaped text, when it has escapes
    bool overlong = false; // the line read so far is being skipped
    bool first = true;
    bool foreign = false;
    // Without its LF, since `current` never holds one.
    const std::string_view header = kJournalHeader.substr(0, kJournalHeader.size() - 1);
    auto finishLine = [&] {
        if (first) {
            first = false;
            // Setting `foreign` stops both loops below, so no line of another format reaches the
            // callback.
            foreign = overlong || current != header;
        } else if (overlong) {
            reading.damaged = true;
        } else {
            std::string_view text;
            if (DecodeLine(current, decoded, text))
                line(text);
            else
                reading.damaged = true;
        }
        current.clear();
        overlong = false;
    };
    while (!foreign) {
        errno = 0;
        const ssize_t got = calls.read(fd, buffer.get(), kReadBuffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reading.error = LastError();
            reading.damaged = true;
            break;
        }
        if (got == 0)
            break;
        std::string_view rest(buffer.get(), static_cast<std::size_t>(got));
        while (!rest.empty() && !foreign) {
            // Without an LF, `end` is npos and the piece is all that is left. If one read ends in
            // "b=" and the next starts with "2" and an LF, `current` joins them into "b=2".
            const std::size_t end = rest.find('\n');
            const std::string_view piece = rest.substr(0, end);
            // Tested before appending, so `current` stays within the limit. The skipping lasts
            // until the next LF, where finishLine() clears the flag.
            if (!overlong && current.size() + piece.size() > kLongestJournalLine) {
                overlong = true;
                current = std::string(); // the memory goes too
            }
            if (!overlong)
                current.append(piece);
            if (end == std::string_view::npos)
                break;
            finishLine();
            rest.remove_prefix(end + 1);
        }
    }
    CloseQuietly(calls, fd);
    // A last line without its LF is one a kill cut short; an empty file lacks the first line.
    if (foreign || first || overlong || !current.empty())
        reading.damaged = true;
    return reading;
}

int JournalAppender::open(const std::string& path) {
    // Lets one appender be opened again, on the same path or another.
    close();
    errno = 0;
    const int fd = m_calls.open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | kOpenFlags, 0600);
    if (fd < 0)
        return LastError();
    struct stat info {};
    errno = 0;
    if (m_calls.fstat(fd, &info) != 0 || RegularFileError(info) != 0) {
        const int error = errno != 0 ? LastError() : RegularFileError(info);
        CloseQuietly(m_calls, fd);
        return error;
    }
    // Must come before append(), which writes to m_fd and gives EBADF without it.
    m_fd = fd;
    // A file that already holds bytes gets no second header, and its first line is not looked at
    // here.
    if (info.st_size == 0) {
        if (const int error = append(kJournalHeader); error != 0) {
            close();
            return error;
        }
    }
    return 0;
}

int JournalAppender::append(std::string_view lines) {
    if (m_fd < 0)
        return EBADF;
    while (!lines.empty()) {
        errno = 0;
        const ssize_t written = m_calls.write(m_fd, lines.data(), lines.size());
        if (written < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes ends as EIO; trying again could loop for good.
        if (written <= 0)
            return written < 0 ? LastError() : EIO;
        // After a short write, goes on with the bytes not yet written.
        lines.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

void JournalAppender::close() {
    // m_fd is already -1 when the call runs, so a second close(), such as the destructor's, does
    // nothing.
    if (m_fd >= 0)
        m_calls.close(std::exchange(m_fd, -1));
}

int RemoveJournal(SystemCalls& calls, const std::string& path) {
    errno = 0;
    // errno is consulted only if unlink failed.
    if (calls.unlink(path.c_str()) == 0 || errno == ENOENT)
        return 0;
    return LastError();
}

} // namespace fileio
