#pragma once
// Character classes of the rewriting rules, shared by the operation cuts and the operand scans.
// The scans are templates over the text so that the evaluator's working text (which keeps a gap
// where it was last edited) and a plain string view run the very same code.

#include <cstddef>
#include <string_view>

namespace eval::detail {

inline bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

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

// The first occurrence of `sign` that is not an exponent sign, or npos.
inline std::size_t findOperatorSign(std::u16string_view text, char16_t sign, std::size_t from = 0) {
    for (std::size_t i = text.find(sign, from); i != std::u16string_view::npos; i = text.find(sign, i + 1))
        if (!isExponentSign(text, i))
            return i;
    return std::u16string_view::npos;
}

} // namespace eval::detail
