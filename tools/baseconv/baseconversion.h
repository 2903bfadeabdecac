#pragma once
// Conversion of a whole number with an optional point part between the bases 2, 8, 10, 16 and
// 32. Text in, text out, no state: the base conversion window and the command line call
// ConvertBaseText once per conversion and show what comes back.
//
// The part after the point is carried as a second whole number of its own, not as a fraction
// of the base (binary 101.11 is 5.3 in every other base), and one "-" anywhere in the text
// makes every output negative. Both are the tool's established behaviour.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace baseconv {

// The bases the tool converts between, in the order its outputs are given.
inline constexpr std::array<int, 5> kBases = {2, 8, 10, 16, 32};

// Every text is read against this limit, so values stay within -2147483647 ... 2147483647.
inline constexpr std::int32_t kLimit = 2147483647;

// The digits of the magnitude of value in base (symbols "0"-"9", "A"-"V"), with "-" in front
// when negative is set, whatever the sign of value. Empty for a base outside 2 ... 32.
std::u16string FormatDigits(std::int32_t value, int base, bool negative);

// The value of the leading digits of text in base. Leading blanks are skipped, a "+" or "-"
// is taken only when signAllowed is set, small letters count as capitals. Reading stops
// silently at the first character that is no digit of the base or would take the value past
// limit (at least 0). Never fails: 0 for a base outside 2 ... 32 or for text without digits.
std::int32_t ParseDigits(std::u16string_view text, int base, bool signAllowed, std::int32_t limit);

struct BaseText {
    int base = 0;
    std::u16string text;
};

struct BaseConversion {
    // The source text with the zeros at the end of its point part removed.
    std::u16string normalisedSource;
    // One text for each base other than the source base, in ascending order of base.
    std::array<BaseText, 4> targets;
};

// Converts a text written in sourceBase (one of kBases) into the other four bases. Empty when
// a character is neither a digit of the source base (capitals only), "." nor "-".
std::optional<BaseConversion> ConvertBaseText(int sourceBase, std::u16string_view text);

// The message that refuses a text the source base does not accept.
std::u16string_view InvalidInputMessage(int sourceBase);

} // namespace baseconv
