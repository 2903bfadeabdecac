#pragma once
// Standard input line by line for the command line: raw bytes, split at LF with every CR
// dropped, a line of any length; a Ctrl+Z may end the input as it ends an expression file.
// Decoding is the file layer's (fileio/textcodec.h).

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// Lines read one at a time, as they come: standard input, or a terminal with line editing.
struct LineSource {
    virtual ~LineSource() = default;
    // The next line's bytes without its line end; nothing at the end. A read error ends the
    // lines and sets failed().
    virtual std::optional<std::string> next() = 0;
    virtual bool failed() const = 0;
    virtual int error() const = 0;
    // Whether more input is already waiting to be read. While it is, answers may wait in the
    // output buffer; once none is, they are flushed, so that a program talking through a pipe
    // gets each answer as soon as it has asked everything it had to ask. A terminal's lines
    // are answered one by one.
    virtual bool inputWaiting() const { return false; }
    // The bytes of a line whose reading was cut short (by running out of memory).
    virtual std::size_t partialBytes() const { return 0; }
};

// Reads raw lines from a descriptor, one at a time, through a buffer of its own (so it can tell
// whether input is waiting), so standard input is answered line by line and a line may be of
// any length.
class LineReader final : public LineSource {
public:
    LineReader(int fd, bool ctrlZEndsInput) : m_fd(fd), m_ctrlZEnds(ctrlZEndsInput), m_buffer(1 << 16) {}
    // The next line's bytes without its line end and without CR characters; nothing at the end.
    // A read error sets failed().
    std::optional<std::string> next() override;
    bool failed() const override { return m_failed; }
    int error() const override { return m_error; }
    bool inputWaiting() const override;
    std::size_t partialBytes() const override { return m_line.size(); }

private:
    bool fill();

    int m_fd;
    bool m_ctrlZEnds;
    bool m_done = false;
    bool m_failed = false;
    int m_error = 0;
    std::vector<char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::string m_line;
};

} // namespace cli
