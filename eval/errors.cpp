/*
 * Converts text between UTF-16 and UTF-8 and throws the arithmetic failures with their fixed
 * texts. Malformed input in either direction becomes U+FFFD instead of an error, so the output is
 * well formed. The throw helpers depend on toUtf8 too, since the EvalError constructor runs it to
 * build what().
 */
#include "eval/errors.h"

namespace eval {

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // The length test must precede the look at text[i + 1], or a high surrogate at the end
        // would read past the view.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate cannot be written in UTF-8
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char b0 = byte(i);
        // These defaults stand for bytes that cannot start a sequence: stray continuation bytes,
        // C0, C1 and F5 upwards.
        char32_t c = 0xFFFD;
        std::size_t len = 1;
        if (b0 < 0x80) {
            c = b0;
        } else if ((b0 & 0xE0) == 0xC0 && b0 >= 0xC2) {
            len = 2;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b0 & 0xF8) == 0xF0 && b0 <= 0xF4) {
            len = 4;
        }
        if (len > 1) {
            bool ok = i + len <= text.size();
            // Keeps the lead byte's payload bits: E4 B8 AD has mask 0x0F, so v goes 4, 0x138,
            // 0x4E2D.
            char32_t v = b0 & (0xFF >> (len + 1));
            for (std::size_t k = 1; ok && k < len; ++k) {
                if ((byte(i + k) & 0xC0) != 0x80) {
                    ok = false;
                } else {
                    v = (v << 6) | (byte(i + k) & 0x3F);
                }
            }
            // Smallest value that needs each length, which rejects overlong forms such as E0 80
            // 80.
            const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
            if (ok && v >= minimum[len] && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                c = v;
            } else {
                // E4 B8 41 thus yields two U+FFFD and then "A".
                len = 1; // replace the first byte and resynchronise on the next
            }
        }
        // Subtracting 0x10000 leaves 20 bits, ten for each surrogate.
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += len;
    }
    return out;
}

void ThrowInvalidOperation() { throw ArithmeticError(std::u16string(kInvalidOperationText)); }
void ThrowDivisionByZero() { throw ArithmeticError(std::u16string(kDivisionByZeroText)); }
void ThrowOverflow() { throw ArithmeticError(std::u16string(kOverflowText)); }

} // namespace eval
