#pragma once
// Text files as the window and the command line both read and write them: GBK (the code page
// their Chinese users' systems write) or UTF-8, decoded to UTF-16 and encoded back through one
// converter, so that one file reads and writes the same byte for byte in both. No Qt.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fileio {

enum class Encoding { Utf8, Gbk };

// GBK is glibc's table through iconv: the euro sign is 0x80 (as code page 936 has it) and the
// user-defined areas (AAA1–AFFE, F8A1–FEFE, A140–A7A0) are unmapped. Whatever is no character
// becomes one U+FFFD: a lead byte (0x81–0xFE) takes a following non-ASCII byte along, while a
// lead byte before an ASCII byte or at the end, and a byte that starts nothing (0xFF), are
// replaced alone, so a broken character never swallows an ASCII character after it. In UTF-8
// each byte that starts no valid sequence becomes U+FFFD.
std::u16string Decode(std::string_view bytes, Encoding encoding);

// Characters GBK cannot hold become "?": a results file is always written whole.
std::string Encode(std::u16string_view text, Encoding encoding);

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Whether bytes fed a piece at a time are well-formed UTF-8 (no overlong form, no surrogate,
// nothing above U+10FFFF, nothing cut off at the end), and whether they hold a non-ASCII byte.
class Utf8Check {
public:
    // False once the bytes so far can no longer be valid, whatever follows.
    bool feed(std::string_view bytes);
    // Valid as a whole: nothing wrong and no character cut off at the end.
    bool complete() const { return m_valid && m_need == 0; }
    bool failed() const { return !m_valid; }
    bool sawNonAscii() const { return m_nonAscii; }

private:
    bool m_valid = true;
    bool m_nonAscii = false;
    unsigned m_need = 0; // continuation bytes still to come
    unsigned char m_low = 0x80, m_high = 0xBF; // the range of the next continuation byte
};

// The encoding an expression file is read in when none is asked for: UTF-8 when it starts with
// the UTF-8 byte order mark, or when its bytes are valid UTF-8 and hold at least one non-ASCII
// character; GBK otherwise (ASCII reads the same in both). Expression characters beyond ASCII
// (×, ÷, full-width signs) are two-byte GBK characters whose first byte cannot start a UTF-8
// character, so a GBK file that holds any of them never passes for UTF-8.
Encoding DetectEncoding(std::string_view bytes);

// The lines of an expression file, empty ones included so that callers can number the lines:
// a line ends at LF, every CR is dropped (which covers CR LF), a Ctrl+Z ends the file and the
// last line needs no line end. Lines are split on the raw bytes and decoded one by one, so a
// broken double-byte character cannot swallow a line end. The encoding is detected (above)
// from the bytes before the Ctrl+Z unless one is given; read as UTF-8, a leading byte order
// mark is no part of the first line, while read as GBK its bytes are characters like any.
std::vector<std::u16string> DecodeExpressionFile(std::string_view bytes,
                                                 std::optional<Encoding> encoding = std::nullopt);

} // namespace fileio
