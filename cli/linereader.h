#pragma once
// Standard input line by line for the command line: raw bytes, split at LF with every CR
// dropped, a line of any length; a Ctrl+Z may end the input as it ends an expression file.
// Decoding is the file layer's (fileio/textcodec.h).

#include <cstdio>
#include <optional>
#include <string>

namespace cli {

// Lines read one at a time, as they come: standard input, or a terminal with line editing.
struct LineSource {
    virtual ~LineSource() = default;
    // The next line's bytes without its line end; nothing at the end. A read error ends the
    // lines and sets failed().
    virtual std::optional<std::string> next() = 0;
    virtual bool failed() const = 0;
    virtual int error() const = 0;
};

// Reads raw lines from a FILE, one at a time, so standard input is answered line by line and a
// line may be of any length.
class LineReader final : public LineSource {
public:
    LineReader(std::FILE* file, bool ctrlZEndsInput) : m_file(file), m_ctrlZEnds(ctrlZEndsInput) {}
    // The next line's bytes without its line end and without CR characters; nothing at the end.
    // A read error sets failed().
    std::optional<std::string> next() override;
    bool failed() const override { return m_failed; }
    int error() const override { return m_error; }

private:
    std::FILE* m_file;
    bool m_ctrlZEnds;
    bool m_done = false;
    bool m_failed = false;
    int m_error = 0;
};

} // namespace cli
