/*
 * Cuts the bytes of a descriptor into lines at each LF and decodes them one by one, putting off
 * the choice between UTF-8 and GBK until a line needs it. open() and adopt() both end in start(),
 * which vets the descriptor; next() then draws chunks through fill() and readFromSource(). While
 * the encoding is unsettled, bytes taken from the source pass through check(), and decide() may
 * send lookAhead() over the rest. A failure is kept in m_error, which stops next() and is reported
 * again by close().
 */
#include "fileio/expressionreader.h"

#include "fileio/callerrors.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fileio {

namespace {

using detail::LastError;

constexpr char kEndOfFile = '\x1A';


bool IsAscii(std::string_view bytes) {
    // The cast matters where char is signed: the byte 0xE4 would be -28 there and pass for ASCII.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// An unnamed temporary file for a pipe's bytes read ahead: it vanishes with the process.
int OpenSpool() {
    const char* folder = std::getenv("TMPDIR");
    // A relative, empty or unset TMPDIR falls back to /tmp.
    std::string path = folder && *folder == '/' ? folder : "/tmp";
    int fd = ::open(path.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These three errors mean that O_TMPFILE is not supported there; any other, such as a full
    // disk, goes back to the caller in errno.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return fd;
    // No unnamed files there: a named one, removed at once.
    path += "/velmora-spool-XXXXXX";
    fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(path.c_str());
    return fd;
}

bool WriteAll(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the caller's LastError().
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

ExpressionReader::ExpressionReader(SystemCalls& calls, std::size_t chunk)
    : m_calls(calls), m_chunk(std::max<std::size_t>(chunk, 1)) {}

ExpressionReader::~ExpressionReader() {
    close();
}

int ExpressionReader::open(const std::string& path, std::optional<Encoding> encoding, Accept accept) {
    errno = 0;
    // O_NONBLOCK only keeps the open of a FIFO from waiting; it changes nothing for a file.
    const int fd = m_calls.open(path.c_str(),
                                O_RDONLY | O_CLOEXEC | O_NOCTTY | (accept == Accept::RegularFiles ? O_NONBLOCK : 0), 0);
    if (fd < 0)
        return LastError();
    return start(fd, true, encoding, accept);
}

int ExpressionReader::adopt(int fd, std::optional<Encoding> encoding) {
    return start(fd, false, encoding, Accept::RegularFilesAndPipes);
}

// Devices and sockets are refused only for a descriptor opened here; an adopted one may be a
// terminal. The line count, end flag and error are not reset, so one reader serves one file.
int ExpressionReader::start(int fd, bool owned, std::optional<Encoding> encoding, Accept accept) {
    struct stat info {};
    int error = 0;
    errno = 0;
    if (m_calls.fstat(fd, &info) != 0)
        error = LastError();
    else if (S_ISDIR(info.st_mode))
        error = EISDIR;
    else if (owned && !S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
        error = accept == Accept::RegularFiles ? EACCES : ENODEV;
    else if (owned && S_ISFIFO(info.st_mode) && accept == Accept::RegularFiles)
        error = EACCES;
    if (error != 0) {
        if (owned) {
            const int saved = errno;
            m_calls.close(fd);
            errno = saved;
        }
        return error;
    }
    m_fd = fd;
    m_owned = owned;
    m_identity = FileIdentity{info.st_dev, info.st_ino};
    m_regular = S_ISREG(info.st_mode);
    if (m_regular) {
        // Standard input may have been read in part already by whoever handed it over.
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        // lookAhead() starts its pread here, so this must match the descriptor's own position:
        // with 100 bytes already consumed, both go on at 100. A failed lseek counts as 0.
        m_offset = at > 0 ? at : 0;
    }
    m_encoding = encoding;
    m_buffer.resize(m_chunk);
    return 0;
}

int ExpressionReader::close() {
    if (m_spool >= 0) {
        ::close(m_spool);
        m_spool = -1;
    }
    // An earlier read error outranks an error of the close itself.
    int error = m_error;
    if (m_fd >= 0 && m_owned) {
        errno = 0;
        if (m_calls.close(m_fd) != 0 && error == 0)
            error = LastError();
    }
    m_fd = -1;
    // Keeps fill() from reading a descriptor that was given back.
    m_ended = true;
    return error;
}

// Must get the source's bytes in file order, each once, since m_check carries its state from one
// piece to the next.
void ExpressionReader::check(const char* bytes, std::size_t size) {
    if (m_encoding || m_checkDone)
        return;
    std::string_view piece(bytes, size);
    const std::size_t stop = piece.find(kEndOfFile);
    if (stop != std::string_view::npos) {
        piece = piece.substr(0, stop); // what follows a Ctrl+Z is no part of the file
        m_checkDone = true;
    }
    m_check.feed(piece);
}

ssize_t ExpressionReader::readFromSource(char* buffer, std::size_t size) {
    for (;;) {
        errno = 0;
        ssize_t got;
        // Spooled bytes come before anything still in the pipe, which keeps the file's order.
        // lookAhead() has checked them already, so they skip check(). With 10000 bytes spooled and
        // 8192 read back, a request for 4096 gets the last 1808, and the next call turns to the
        // pipe.
        if (m_spoolRead < m_spoolSize) {
            got = ::pread(m_spool, buffer, std::min<std::size_t>(size, std::size_t(m_spoolSize - m_spoolRead)),
                          m_spoolRead);
            if (got > 0)
                m_spoolRead += got;
            else if (got == 0)
                errno = EIO; // the spool lost bytes it held
            if (got > 0 || errno != EINTR)
                return got > 0 ? got : -1;
            continue;
        }
        got = m_calls.read(m_fd, buffer, size);
        if (got >= 0) {
            m_offset += got;
            check(buffer, static_cast<std::size_t>(got));
            return got;
        }
        if (errno != EINTR)
            return -1;
    }
}

// Called only when the buffer is used up, as it overwrites it from the start. False means the end,
// or a failure when m_error is set.
bool ExpressionReader::fill() {
    if (m_ended)
        return false;
    const ssize_t got = readFromSource(m_buffer.data(), m_buffer.size());
    if (got <= 0) {
        if (got < 0)
            m_error = LastError();
        m_ended = true;
        return false;
    }
    m_pos = 0;
    m_end = static_cast<std::size_t>(got);
    return true;
}

void ExpressionReader::lookAhead() {
    // The rest of a regular file is checked at an offset of its own, and the reading goes on
    // where it was; a pipe's bytes can be read once only, so they wait in the spool until the
    // lines reach them.
    if (!m_regular && m_spool < 0 && (m_spool = OpenSpool()) < 0) {
        m_error = LastError();
        m_ended = true;
        return;
    }
    std::vector<char> piece(std::max<std::size_t>(m_chunk, 4096));
    // Everything before m_offset has been through check(), so the look ahead starts just behind
    // it.
    off_t at = m_offset;
    // One invalid sequence settles the answer, so the rest of a huge file need not be read. What a
    // pipe still holds then is read after the spool.
    while (!m_checkDone && !m_check.failed()) {
        errno = 0;
        const ssize_t got = m_regular ? m_calls.pread(m_fd, piece.data(), piece.size(), at)
                                      : m_calls.read(m_fd, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 || (!m_regular && got > 0 && !WriteAll(m_spool, piece.data(), static_cast<std::size_t>(got)))) {
            m_error = LastError();
            m_ended = true;
            return;
        }
        if (got == 0)
            break;
        at += got;
        if (!m_regular) {
            // Counted only once the whole piece is written, so readFromSource() finds every byte
            // it expects in the spool.
            m_spoolSize += got;
            m_offset += got;
        }
        check(piece.data(), static_cast<std::size_t>(got));
    }
    // Keeps check() from feeding the same bytes again when next() later reads them from the file
    // or the spool.
    m_checkDone = true;
}

void ExpressionReader::decide(bool firstLine) {
    // A leading mark decides at once, whatever follows it.
    if (firstLine && std::string_view(m_raw).starts_with(kUtf8Mark)) {
        m_encoding = Encoding::Utf8;
        return;
    }
    if (!m_check.failed() && !m_checkDone)
        lookAhead();
    // This line holds a non-ASCII byte, so the file does.
    m_encoding = m_check.complete() ? Encoding::Utf8 : Encoding::Gbk;
}

bool ExpressionReader::next(std::u16string& line) {
    m_raw.clear();
    m_lineBytes = 0;
    bool ended = false; // by a line end
    for (;;) {
        if (m_pos == m_end && !fill())
            break;
        const char* from = m_buffer.data() + m_pos;
        const std::size_t size = m_end - m_pos;
        const void* lf = std::memchr(from, '\n', size);
        // Looks for a Ctrl+Z only in front of the LF, so one in a later line waits its turn. In
        // "1+1", LF, "2", Ctrl+Z, the first call gives "1+1" and the second "2".
        const void* eof = std::memchr(from, kEndOfFile, lf ? static_cast<const char*>(lf) - from : size);
        if (eof) {
            m_raw.append(from, static_cast<const char*>(eof) - from);
            // Drops the rest of the buffer; together with m_ended this makes the next call return
            // false.
            m_pos = m_end;
            m_ended = true;
            break;
        }
        if (lf) {
            const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
            m_raw.append(from, length);
            m_pos += length + 1;
            ended = true;
            break;
        }
        // No line end in this chunk: keep its bytes and join them to the next chunk's.
        m_raw.append(from, size);
        m_pos = m_end;
    }
    if (m_error != 0)
        return false;
    const bool firstLine = m_line == 0;
    if (!m_encoding && !IsAscii(m_raw))
        decide(firstLine);
    // Asked again because decide() may have failed while looking ahead.
    if (m_error != 0)
        return false;
    std::string_view raw = m_raw;
    if (firstLine && m_encoding == Encoding::Utf8 && raw.starts_with(kUtf8Mark))
        raw.remove_prefix(kUtf8Mark.size());
    // An LF at the end of the file adds no empty line after it, while a last line without an LF
    // still counts: "1" with or without its LF is one line.
    if (!ended && raw.empty())
        return false;
    ++m_line;
    // Every CR goes, not just one before the LF: "1", CR, "+2", CR reads as "1+2".
    if (raw.find('\r') != std::string_view::npos) {
        std::string kept(raw);
        kept.erase(std::remove(kept.begin(), kept.end(), '\r'), kept.end());
        line = Decode(kept, m_encoding.value_or(Encoding::Gbk));
    } else {
        // While the encoding is unsettled the line is pure ASCII, so GBK stands in without
        // changing the text.
        line = Decode(raw, m_encoding.value_or(Encoding::Gbk));
    }
    // Saved before the swap below can empty m_raw, so that lineBytes() still knows the size.
    m_lineBytes = m_raw.size();
    // A long line's bytes make room for its computation; short lines keep reusing the buffer.
    if (m_raw.capacity() > kChunk)
        std::string().swap(m_raw);
    return true;
}

} // namespace fileio
