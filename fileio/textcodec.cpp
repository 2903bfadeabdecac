#include "fileio/textcodec.h"

#include "eval/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace fileio {

namespace {

constexpr char kEndOfFile = '\x1A';
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

bool IsAscii(std::string_view bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::size_t Utf8Length(unsigned char b) {
    return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

// The bytes an undecodable GBK sequence at the front of `rest` takes: a lead byte with a
// non-ASCII byte after it is one broken character; anything else is one byte, so an ASCII
// character after a broken lead byte is read as itself.
std::size_t BrokenGbkLength(std::string_view rest) {
    const auto lead = static_cast<unsigned char>(rest[0]);
    const bool isLead = lead >= 0x81 && lead <= 0xFE;
    return isLead && rest.size() >= 2 && static_cast<unsigned char>(rest[1]) >= 0x80 ? 2 : 1;
}

// One conversion descriptor per direction, opened once: opening costs far more than a line.
class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter() {
        if (valid())
            iconv_close(m_cd);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Converts `in`, putting `replacement` for each unconvertible unit (its length given by
// `unitLength` on the rest of the input) and going on after it.
template <typename UnitLength>
std::string Convert(const Converter& converter, std::string_view in, std::string_view replacement,
                    UnitLength unitLength) {
    if (!converter.valid())
        return std::string();
    iconv_t cd = converter.get();
    iconv(cd, nullptr, nullptr, nullptr, nullptr); // a fresh shift state for each text
    std::string out;
    // A piece at a time: a long line's conversion needs no buffer of four times its size.
    std::string buffer(std::min<std::size_t>(4 * in.size() + 16, 1 << 16), '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    while (srcLeft > 0) {
        char* dst = buffer.data();
        std::size_t dstLeft = buffer.size();
        const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buffer.data(), static_cast<std::size_t>(dst - buffer.data()));
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                continue;
            // EILSEQ, or a sequence cut off by the end (EINVAL).
            out.append(replacement);
            const std::size_t skip = std::min(unitLength(std::string_view(src, srcLeft)), srcLeft);
            src += skip;
            srcLeft -= skip;
        }
    }
    return out;
}

} // namespace

std::u16string Decode(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::Utf8)
        return eval::fromUtf8(bytes);
    if (IsAscii(bytes))
        return std::u16string(bytes.begin(), bytes.end()); // ASCII reads the same in GBK
    static const Converter fromGbk("UTF-8", "GBK");
    return eval::fromUtf8(Convert(fromGbk, bytes, kReplacementUtf8, BrokenGbkLength));
}

std::string Encode(std::u16string_view text, Encoding encoding) {
    const std::string utf8 = eval::toUtf8(text);
    if (encoding == Encoding::Utf8 || IsAscii(utf8))
        return utf8;
    static const Converter toGbk("GBK", "UTF-8");
    return Convert(toGbk, utf8, "?",
                   [](std::string_view rest) { return Utf8Length(static_cast<unsigned char>(rest[0])); });
}

bool Utf8Check::feed(std::string_view bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = b + bytes.size();
    while (b < end && m_valid) {
        if (m_need == 0) {
            // Runs of ASCII, the bulk of an expression file, eight bytes at a time.
            while (end - b >= 8) {
                std::uint64_t word;
                std::memcpy(&word, b, 8);
                if ((word & 0x8080808080808080ULL) != 0)
                    break;
                b += 8;
            }
            if (b == end)
                break;
            const unsigned char lead = *b++;
            if (lead < 0x80)
                continue;
            m_nonAscii = true;
            m_low = 0x80;
            m_high = 0xBF;
            if (lead >= 0xC2 && lead <= 0xDF) {
                m_need = 1;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                m_need = 2;
                m_low = lead == 0xE0 ? 0xA0 : 0x80;
                m_high = lead == 0xED ? 0x9F : 0xBF;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                m_need = 3;
                m_low = lead == 0xF0 ? 0x90 : 0x80;
                m_high = lead == 0xF4 ? 0x8F : 0xBF;
            } else {
                m_valid = false;
            }
            continue;
        }
        const unsigned char next = *b++;
        if (next < m_low || next > m_high) {
            m_valid = false;
            break;
        }
        m_low = 0x80;
        m_high = 0xBF;
        --m_need;
    }
    return m_valid;
}

Encoding DetectEncoding(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark))
        return Encoding::Utf8;
    Utf8Check check;
    check.feed(bytes);
    return check.sawNonAscii() && check.complete() ? Encoding::Utf8 : Encoding::Gbk;
}

std::vector<std::u16string> DecodeExpressionFile(std::string_view bytes, std::optional<Encoding> asked) {
    bytes = bytes.substr(0, bytes.find(kEndOfFile));
    const Encoding encoding = asked.value_or(DetectEncoding(bytes));
    if (encoding == Encoding::Utf8 && bytes.starts_with(kUtf8Mark))
        bytes.remove_prefix(kUtf8Mark.size());
    std::vector<std::u16string> lines;
    std::string line;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view raw = bytes.substr(0, end);
        line.assign(raw);
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(Decode(line, encoding));
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
    }
    return lines;
}

} // namespace fileio
