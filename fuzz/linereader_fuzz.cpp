// The command line's line reading: raw lines from a descriptor, then the file layer's GBK or UTF-8
// decoding, and the GBK encoding of results. Lines are compared with a split written here
// from the line rules; decoded text never holds a line end or a broken surrogate pair; GBK
// that decodes cleanly encodes back to the same bytes. The expression file read a piece at a
// time gives exactly the lines of the whole file decoded at once.
#include "fuzzcheck.h"

#include "cli/linereader.h"
#include "fileio/expressionreader.h"
#include "fileio/textcodec.h"

#include <algorithm>
#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

using fuzzcheck::Printable;

namespace {

std::string Hex(std::string_view bytes) {
    std::string out;
    char buf[4];
    for (const unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

// The lines as the rules give them: split at LF, CR dropped, Ctrl+Z ends the input when asked;
// a last line without LF counts when anything stands after the last LF.
std::vector<std::string> ExpectedLines(std::string_view bytes, bool ctrlZEnds) {
    if (ctrlZEnds) {
        const std::size_t z = bytes.find('\x1A');
        if (z != std::string_view::npos)
            bytes = bytes.substr(0, z + 1); // the Ctrl+Z itself ends the last line
    }
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (const char c : bytes) {
        open = true;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
        } else if (c != '\r' && !(ctrlZEnds && c == '\x1A')) {
            line += c;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

bool WellFormed(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

void CheckDecoding(std::string_view line) {
    const std::string where = Hex(line);
    for (const fileio::Encoding encoding : {fileio::Encoding::Gbk, fileio::Encoding::Utf8}) {
        const std::u16string text = fileio::Decode(line, encoding);
        if (line.find_first_of("\r\n") == std::string_view::npos)
            FUZZ_CHECK(text.find_first_of(u"\r\n") == std::u16string::npos, "line end decoded from " + where);
        FUZZ_CHECK(WellFormed(text), where);
        FUZZ_CHECK(text.size() <= line.size(), where); // never more characters than bytes
        const std::string encoded = fileio::Encode(text, encoding);
        if (text.find(u'\uFFFD') == std::u16string::npos) {
            // Nothing was replaced, so the bytes were valid in the encoding: they come back.
            FUZZ_CHECK(encoded == line, (encoding == fileio::Encoding::Gbk ? "GBK " : "UTF-8 ") + where +
                                            "came back as " + Hex(encoded));
        }
        // Whatever the text, its GBK form is valid GBK that decodes and encodes to itself.
        const std::string gbk = fileio::Encode(text, fileio::Encoding::Gbk);
        const std::u16string again = fileio::Decode(gbk, fileio::Encoding::Gbk);
        FUZZ_CHECK(again.find(u'\uFFFD') == std::u16string::npos, where);
        FUZZ_CHECK(fileio::Encode(again, fileio::Encoding::Gbk) == gbk, where);
    }
}

// A descriptor reading `bytes` from the start, as standard input redirected from a file.
int MemoryFile(std::string_view bytes) {
    const int fd = ::memfd_create("lines", MFD_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "memfd_create");
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
    FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0, "lseek");
    return fd;
}

// An expression file read a piece at a time gives the lines of the whole file read at once,
// whatever the size of the pieces cuts apart (lines, characters, the byte order mark).
void CheckExpressionReader(std::string_view bytes, std::uint8_t seed) {
    const std::vector<std::u16string> whole = fileio::DecodeExpressionFile(bytes);
    const int fd = MemoryFile(bytes);
    fileio::ExpressionReader reader(fileio::HostSystemCalls(), 1 + (seed >> 1) % 17);
    FUZZ_CHECK(reader.adopt(fd) == 0, "adopt");
    std::vector<std::u16string> streamed;
    std::u16string line;
    while (reader.next(line))
        streamed.push_back(line);
    FUZZ_CHECK(reader.error() == 0, "a read error from memory");
    ::close(fd);
    FUZZ_CHECK(streamed == whole, "streamed lines differ: " + Hex(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool ctrlZEnds = (data[0] & 1) != 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string> lines;
    if (!bytes.empty()) {
        const int file = MemoryFile(bytes);
        cli::LineReader reader(file, ctrlZEnds);
        while (auto line = reader.next()) {
            lines.push_back(std::move(*line));
            FUZZ_CHECK(lines.size() <= bytes.size(), "more lines than bytes");
        }
        FUZZ_CHECK(!reader.next().has_value(), "a line after the end");
        FUZZ_CHECK(!reader.failed(), "a read error from memory");
        ::close(file);
    }
    FUZZ_CHECK(lines == ExpectedLines(bytes, ctrlZEnds), Hex(bytes));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, Hex(line));
        FUZZ_CHECK(!ctrlZEnds || line.find('\x1A') == std::string::npos, Hex(line));
        // Each decoding opens a converter: the first lines are enough to keep the rate up, the
        // fuzzer moves whatever it likes there.
        if (i < 4)
            CheckDecoding(line);
    }
    CheckDecoding(bytes);
    CheckExpressionReader(bytes, data[0]);
    return 0;
}
