#include "fileio/textcodec.h"

#include "eval/errors.h"

#include <algorithm>
#include <cerrno>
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

// Well-formed UTF-8: no overlong form, no surrogate, nothing above U+10FFFF, nothing cut off.
bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            ++i;
            continue;
        }
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            low = b0 == 0xE0 ? 0xA0 : 0x80;
            high = b0 == 0xED ? 0x9F : 0xBF;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            low = b0 == 0xF0 ? 0x90 : 0x80;
            high = b0 == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > bytes.size())
            return false;
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        if (b1 < low || b1 > high)
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + k]);
            if (b < 0x80 || b > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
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
    std::string buffer(4 * in.size() + 16, '\0');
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

Encoding DetectEncoding(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Mark))
        return Encoding::Utf8;
    return !IsAscii(bytes) && IsValidUtf8(bytes) ? Encoding::Utf8 : Encoding::Gbk;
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
