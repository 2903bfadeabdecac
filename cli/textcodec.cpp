#include "cli/textcodec.h"

#include "eval/errors.h"

#include <cerrno>
#include <iconv.h>

namespace cli {

namespace {

// One iconv conversion per call. Bytes that do not convert are replaced (U+FFFD when decoding,
// "?" when encoding) and the conversion goes on after them.
std::size_t utf8Length(unsigned char b) {
    return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

std::string convert(const char* to, const char* from, std::string_view in, std::string_view replacement,
                    bool utf8Source) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::string();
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
    iconv_close(cd);
    return out;
}

} // namespace

std::u16string Decode(std::string_view bytes, Encoding encoding) {
    if (encoding == Encoding::Utf8)
        return eval::fromUtf8(bytes);
    const std::string utf8 = convert("UTF-8", "GBK", bytes, "\xEF\xBF\xBD", false);
    return eval::fromUtf8(utf8);
}

std::string Encode(std::u16string_view text, Encoding encoding) {
    const std::string utf8 = eval::toUtf8(text);
    if (encoding == Encoding::Utf8)
        return utf8;
    return convert("GBK", "UTF-8", utf8, "?", true);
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
