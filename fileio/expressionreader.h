#pragma once
// An expression file read a line at a time, in memory that does not grow with the file: by the
// same rules and the same converter as DecodeExpressionFile (textcodec.h), so a file of any size
// reads exactly as a small one would.
//
// The encoding needs the whole file (valid UTF-8 everywhere, or not), yet only lines holding a
// byte beyond ASCII depend on it, since ASCII reads the same in UTF-8 and GBK. So lines are
// read and answered as they come, and the question is settled when the first non-ASCII line
// arrives: by the bytes seen so far where they already tell, else by looking ahead through the
// rest of the file: a regular file is read ahead at an offset of its own (pread), a pipe's bytes
// are kept in an unnamed temporary file while they are checked and then read back from it.

#include "fileio/diskfiles.h"
#include "fileio/replacement.h"
#include "fileio/textcodec.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace fileio {

class ExpressionReader {
public:
    static constexpr std::size_t kChunk = 1 << 16;

    // `chunk` is the size of each read; tests make it tiny to cut lines and characters apart.
    explicit ExpressionReader(SystemCalls& calls = HostSystemCalls(), std::size_t chunk = kChunk);
    ~ExpressionReader();
    ExpressionReader(const ExpressionReader&) = delete;
    ExpressionReader& operator=(const ExpressionReader&) = delete;

    // What open() accepts besides a regular file.
    enum class Accept {
        RegularFilesAndPipes, // a FIFO is waited for: its writer may come later (a shell's
                              // process substitution)
        RegularFiles          // a FIFO is refused at once (EACCES): a window must not hang on one
    };
    // Opens the file; a folder gives EISDIR, a device or a socket ENODEV (a device may never
    // end: /dev/zero is one endless line). 0, or the error number.
    int open(const std::string& path, std::optional<Encoding> encoding = std::nullopt,
             Accept accept = Accept::RegularFilesAndPipes);
    // Reads from a descriptor that stays open, such as standard input.
    int adopt(int fd, std::optional<Encoding> encoding = std::nullopt);

    // The next line, decoded, empty lines included so that callers can number the lines. False
    // at the end of the file or on a failure; error() tells which.
    bool next(std::u16string& line);
    // The line next() gave last, counted from 1.
    long lineNumber() const { return m_line; }
    // The bytes of the line being read so far, or of the line read last: what an allocation
    // failure was building or computing.
    std::size_t lineBytes() const { return std::max(m_raw.size(), m_lineBytes); }
    // 0, or the error number of a read that failed (a file read in part is no file read).
    int error() const { return m_error; }
    // Closes an opened file; 0, or the error number of a read or close that failed.
    int close();
    // The file being read, for refusing to write over it.
    FileIdentity identity() const { return m_identity; }

private:
    int start(int fd, bool owned, std::optional<Encoding> encoding, Accept accept);
    bool fill();
    void check(const char* bytes, std::size_t size);
    void decide(bool firstLine);
    void lookAhead();
    ssize_t readFromSource(char* buffer, std::size_t size);

    SystemCalls& m_calls;
    std::size_t m_chunk;
    int m_fd = -1;
    bool m_owned = false;
    bool m_regular = false;
    off_t m_offset = 0; // of the next byte read from a regular file
    FileIdentity m_identity;

    std::optional<Encoding> m_encoding; // settled
    Utf8Check m_check;                  // of every byte read from the source while unsettled
    bool m_checkDone = false;           // the check reached the end or a Ctrl+Z

    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_ended = false; // end of file, Ctrl+Z or a failure: nothing more to read
    int m_error = 0;

    int m_spool = -1; // a pipe's bytes read ahead, read back before the pipe again
    off_t m_spoolRead = 0;
    off_t m_spoolSize = 0;

    std::string m_raw;
    std::size_t m_lineBytes = 0;
    long m_line = 0;
};

} // namespace fileio
