#pragma once
// Character classes of the rewriting rules, shared by the operation cuts and the operand scans.
// The scans are templates over the text so that the evaluator's working text (which keeps a gap
// where it was last edited) and a plain string view run the very same code.

#include <bit>
#include <cstddef>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace eval::detail {

inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The operator a full-width sign or a multiplication or division sign stands for, or the
// character itself: NormalizeOperators' mapping, one character at a time.
inline char16_t normalizedOperator(char16_t c) {
    switch (c) {
    case u'\uFF0B':
        return u'+';
    case u'\uFF0D':
        return u'-';
    case u'\u00D7':
        return u'*';
    case u'\u00F7':
        return u'/';
    default:
        return c;
    }
}

// Digits, the point and the capital E make up the numbers the rules scan over.
inline bool isNumberChar(char16_t c) { return isDigit(c) || c == u'.' || c == u'E'; }

// A sign that belongs to an exponent, as in 1E-5 or 2.5E+3: it follows an "E" that follows a
// digit or a point, and a digit follows it. General number text writes small magnitudes this
// way, so the rules must read such a number whole rather than cut it at its exponent sign.
template <typename Text> bool isExponentSign(const Text& text, std::size_t i) {
    if (i < 2 || i + 1 >= text.size())
        return false;
    const char16_t c = text[i];
    if (c != u'+' && c != u'-')
        return false;
    return text[i - 1] == u'E' && (isDigit(text[i - 2]) || text[i - 2] == u'.') && isDigit(text[i + 1]);
}

// A character of a number in an operand scan (0-based index).
template <typename Text> bool inNumber(const Text& text, std::size_t i) {
    return isNumberChar(text[i]) || isExponentSign(text, i);
}

// The first c in a piece of text, or npos. The searches for the next sign or name go over long
// stretches of text once per rule, and an operand can be a long number, so eight characters are
// compared at a time where the processor offers it.
inline std::size_t findChar(std::u16string_view piece, char16_t c) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= piece.size(); i += 8) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece.data() + i));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, wanted)));
        if (mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
    }
#endif
    for (; i < piece.size(); ++i)
        if (piece[i] == c)
            return i;
    return std::u16string_view::npos;
}

// The first occurrence of `sign` that is not an exponent sign, or npos.
inline std::size_t findOperatorSign(std::u16string_view text, char16_t sign, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const std::size_t at = findChar(text.substr(i), sign);
        if (at == std::u16string_view::npos)
            break;
        i += at;
        if (!isExponentSign(text, i))
            return i;
    }
    return std::u16string_view::npos;
}

} // namespace eval::detail
