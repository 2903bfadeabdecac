#pragma once
// The result box's text in three other forms: Chinese numerals, financial capitals and digits
// grouped by threes. All of them work on the characters of the display number text alone
// (an optional "-", integer digits, optionally "." and decimals) and never read it as a value,
// so nothing is rounded: the financial wording cuts after the 分.

#include <string>
#include <string_view>

namespace wording {

enum class DigitStyle { Ordinary = 1, Capital = 2 };

inline constexpr std::u16string_view kOutOfRangeText = u"<数据超出范围>";
inline constexpr std::u16string_view kNegativeAmountText = u"<负数不能转换>";

// The Chinese character of an ASCII digit (零 一 二 … or 零 壹 贰 …); empty for any other character.
std::u16string_view DigitCharacter(char16_t character, DigitStyle style);

// The reading in Chinese numerals, e.g. 100100 -> 一十万零一百, -2.50 -> 负二点五零.
// kOutOfRangeText for an integer part (sign included) longer than 16 characters and for a
// text that is not plain digits, such as the exponent form shown for 10^18 and more.
std::u16string SpellChineseNumerals(std::u16string_view text);

// The amount in financial capitals, e.g. 12.05 -> 壹拾贰元零角伍分, 12 -> 壹拾贰元整.
// kOutOfRangeText as for SpellChineseNumerals (checked first), kNegativeAmountText for "-".
std::u16string SpellFinancialCapitals(std::u16string_view text);

// The text with "," between the groups of three digits of its integer part; the decimals
// are left as they are. A text that is not plain digits is returned unchanged.
std::u16string GroupDigits(std::u16string_view text);

} // namespace wording
