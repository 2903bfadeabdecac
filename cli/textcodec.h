#pragma once
// Byte streams to UTF-16 lines and back for the command line: expression files keep the line
// rules of the window's import (LF or CR LF, a lone CR dropped, Ctrl+Z ends a file) and come in
// GBK or UTF-8.

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

enum class Encoding { Utf8, Gbk };

std::u16string Decode(std::string_view bytes, Encoding encoding);
// Characters GBK cannot hold become "?": a results file is always written whole.
std::string Encode(std::u16string_view text, Encoding encoding);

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
