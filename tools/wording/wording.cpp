#include "tools/wording/wording.h"

#include <algorithm>
#include <array>

namespace wording {

namespace {

// The longest integer part, sign included, that the wordings read: places run up to 16 (千万亿).
constexpr std::size_t kMaxIntegerLength = 16;

struct PlaceUnits {
    std::u16string_view ten;
    std::u16string_view hundred;
    std::u16string_view thousand;
};

constexpr PlaceUnits kOrdinaryUnits = {u"十", u"百", u"千"};
constexpr PlaceUnits kCapitalUnits = {u"拾", u"佰", u"仟"};

std::u16string_view IntegerPartOf(std::u16string_view text) {
    return text.substr(0, text.find(u'.'));
}

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Anything but digits, "-" and "." (the "E" of the exponent form, INF, NAN) cannot be worded:
// its letters would still collect place units.
bool IsPlainDigitText(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char16_t c) { return IsDigit(c) || c == u'-' || c == u'.'; });
}

bool IsOutOfRange(std::u16string_view text) {
    return IntegerPartOf(text).size() > kMaxIntegerLength || !IsPlainDigitText(text);
}

// The place unit written after a nonzero digit at place p (1 for the units).
std::u16string_view PlaceUnit(std::size_t place, const PlaceUnits& units) {
    switch (place % 4) {
    case 2:
        return units.ten;
    case 3:
        return units.hundred;
    case 0:
        return units.thousand;
    default:
        return {};
    }
}

// The group unit that closes the 万 group (places 5 and 13) or the 亿 group (place 9).
std::u16string_view GroupUnit(std::size_t place) {
    if (place == 5 || place == 13) {
        return u"万";
    }
    if (place == 9) {
        return u"亿";
    }
    return {};
}

// The walk over the integer part shared by both wordings. A run of zeros becomes one "零"
// before the next nonzero digit; trailing zeros leave no trace. An integer part of zeros alone
// reads "零".
std::u16string SpellIntegerPart(std::u16string_view digits, DigitStyle style, const PlaceUnits& units) {
    if (!digits.empty() && std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c == u'0'; })) {
        return std::u16string(DigitCharacter(u'0', style));
    }
    std::u16string out;
    bool pendingZero = false;
    const std::size_t length = digits.size();
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t place = length - i;
        const char16_t c = digits[i];
        if (c == u'0') {
            pendingZero = true;
            if (place == 13 || place == 9) {
                out += GroupUnit(place);
            } else if (place == 5) {
                // 万 closes the group only when places 6 to 8 (place 5 is this zero) hold a
                // nonzero digit: 120000000 is 一亿二千万, 100000000 is 一亿.
                const std::u16string_view upper = digits.substr(i >= 3 ? i - 3 : 0, i >= 3 ? 3 : i);
                if (std::any_of(upper.begin(), upper.end(), [](char16_t d) { return d != u'0'; })) {
                    out += GroupUnit(place);
                }
            }
            continue;
        }
        if (pendingZero) {
            out += DigitCharacter(u'0', style);
        }
        out += DigitCharacter(c, style);
        out += PlaceUnit(place, units);
        out += GroupUnit(place);
        pendingZero = false;
    }
    return out;
}

} // namespace

std::u16string_view DigitCharacter(char16_t character, DigitStyle style) {
    static constexpr std::array<std::u16string_view, 10> kOrdinary = {u"零", u"一", u"二", u"三", u"四",
                                                                      u"五", u"六", u"七", u"八", u"九"};
    static constexpr std::array<std::u16string_view, 10> kCapital = {u"零", u"壹", u"贰", u"叁", u"肆",
                                                                     u"伍", u"陆", u"柒", u"捌", u"玖"};
    if (!IsDigit(character)) {
        return {};
    }
    const auto index = static_cast<std::size_t>(character - u'0');
    return style == DigitStyle::Ordinary ? kOrdinary[index] : kCapital[index];
}

std::u16string SpellChineseNumerals(std::u16string_view text) {
    if (IsOutOfRange(text)) {
        return std::u16string(kOutOfRangeText);
    }
    const bool negative = !text.empty() && text.front() == u'-';
    if (negative) {
        text.remove_prefix(1);
    }
    const std::size_t dot = text.find(u'.');
    std::u16string out;
    if (negative) {
        out += u"负";
    }
    out += SpellIntegerPart(text.substr(0, dot), DigitStyle::Ordinary, kOrdinaryUnits);
    if (dot != std::u16string_view::npos) {
        out += u"点";
        for (const char16_t c : text.substr(dot + 1)) {
            out += DigitCharacter(c, DigitStyle::Ordinary);
        }
    }
    return out;
}

std::u16string SpellFinancialCapitals(std::u16string_view text) {
    if (IsOutOfRange(text)) {
        return std::u16string(kOutOfRangeText);
    }
    if (!text.empty() && text.front() == u'-') {
        return std::u16string(kNegativeAmountText);
    }
    const std::size_t dot = text.find(u'.');
    std::u16string out = SpellIntegerPart(text.substr(0, dot), DigitStyle::Capital, kCapitalUnits);
    if (dot == std::u16string_view::npos) {
        out += u"元整";
        return out;
    }
    out += u"元";
    // Cut after the 分, never rounded.
    const std::u16string_view decimals = text.substr(dot + 1, 2);
    constexpr std::array<std::u16string_view, 2> kDecimalUnits = {u"角", u"分"};
    for (std::size_t i = 0; i < decimals.size(); ++i) {
        out += DigitCharacter(decimals[i], DigitStyle::Capital);
        out += kDecimalUnits[i];
    }
    return out;
}

std::u16string GroupDigits(std::u16string_view text) {
    if (!IsPlainDigitText(text)) {
        return std::u16string(text);
    }
    const std::size_t dot = text.find(u'.');
    std::u16string_view integer = text.substr(0, dot);
    const bool negative = !integer.empty() && integer.front() == u'-';
    if (negative) {
        integer.remove_prefix(1);
    }
    std::u16string out;
    std::size_t taken = 0;
    for (auto it = integer.rbegin(); it != integer.rend(); ++it) {
        out.push_back(*it);
        ++taken;
        if (taken % 3 == 0 && taken < integer.size()) {
            out.push_back(u',');
        }
    }
    if (negative) {
        out.push_back(u'-');
    }
    std::reverse(out.begin(), out.end());
    if (dot != std::u16string_view::npos) {
        out += text.substr(dot);
    }
    return out;
}

} // namespace wording
