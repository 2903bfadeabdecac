#include "cli/textcodec.h"

#include "eval/errors.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>

namespace cli {

namespace {

// One iconv conversion per call. Bytes that do not convert are replaced (U+FFFD when decoding,
// "?" when encoding) and the conversion goes on after them.
std::size_t utf8Length(unsigned char b) {
    return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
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

std::string convert(const Converter& converter, std::string_view in, std::string_view replacement,
                    bool utf8Source) {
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
            // EILSEQ or a truncated sequence at the end: replace one unit and go on.
            out.append(replacement);
            const std::size_t unit = utf8Source ? utf8Length(static_cast<unsigned char>(*src)) : 1;
            const std::size_t skip = std::min(unit, srcLeft);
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
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(bytes.begin(), bytes.end()); // ASCII reads the same in GBK
    static const Converter fromGbk("UTF-8", "GBK");
    const std::string utf8 = convert(fromGbk, bytes, "\xEF\xBF\xBD", false);
    return eval::fromUtf8(utf8);
}

std::string Encode(std::u16string_view text, Encoding encoding) {
    const std::string utf8 = eval::toUtf8(text);
    if (encoding == Encoding::Utf8)
        return utf8;
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
        return utf8;
    static const Converter toGbk("GBK", "UTF-8");
    return convert(toGbk, utf8, "?", true);
}

std::optional<std::string> LineReader::next() {
    if (m_done)
        return std::nullopt;
    std::string line;
    bool any = false;
    for (;;) {
        const int c = getc_unlocked(m_file);
        if (c == EOF) {
            if (std::ferror(m_file)) {
                m_failed = true;
                m_error = errno;
            }
            m_done = true;
            break;
        }
        any = true;
        if (c == '\n')
            return line;
        if (c == 26 && m_ctrlZEnds) {
            m_done = true;
            break;
        }
        if (c != '\r')
            line += static_cast<char>(c);
    }
    if (!any)
        return std::nullopt;
    return line;
}

} // namespace cli
