/*
 * Reads digits into 32-bit integers and writes those integers out again in other bases.
 * ConvertBaseText drives the work: it refuses unsuitable text first, has ParseDigits read the
 * parts before and after the first point, then has FormatDigits write the result once per target
 * base. The sign travels beside the numbers as a flag, so it outlives a whole part of zero.
 */
#include "tools/baseconv/baseconversion.h"

#include <algorithm>

namespace baseconv {

namespace {

constexpr std::u16string_view kDigitSymbols = u"0123456789ABCDEFGHIJKLMNOPQRSTUV";

bool IsKnownBase(int base) {
    return std::find(kBases.begin(), kBases.end(), base) != kBases.end();
}

// The character check: capitals only, and only the symbols the base uses.
bool IsSourceDigit(char16_t c, int base) {
    const auto used = kDigitSymbols.substr(0, static_cast<std::size_t>(base));
    return used.find(c) != std::u16string_view::npos;
}

// The value of a character as a digit of any base up to 36; -1 for anything else.
int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'z') {
        c = static_cast<char16_t>(c - u'a' + u'A');
    }
    if (c >= u'A' && c <= u'Z') {
        return c - u'A' + 10;
    }
    return -1;
}

} // namespace

std::u16string FormatDigits(std::int32_t value, int base, bool negative) {
    if (base < 2 || base > 32) {
        return {};
    }
    // Unsigned, so that the magnitude of the lowest value does not overflow.
    std::uint32_t magnitude =
        value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const auto divisor = static_cast<std::uint32_t>(base);
    std::u16string digits;
    // Remainders come lowest digit first: 26 in base 16 gives "A", then "1"; with the sign added
    // last, "A1-" is turned round to "-1A". Testing after the step lets 0 still give "0".
    do {
        digits.push_back(kDigitSymbols[magnitude % divisor]);
        magnitude /= divisor;
    } while (magnitude != 0);
    if (negative) {
        digits.push_back(u'-');
    }
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::int32_t ParseDigits(std::u16string_view text, int base, bool signAllowed, std::int32_t limit) {
    if (base < 2 || base > 32) {
        return 0;
    }
    // Comparing with these two before multiplying keeps result * base + digit from overflowing.
    // For a limit of 2147483647 in base 10 they are 214748364 and 7, so a final 7 is taken, while
    // a final 8 stops the reading at 214748364.
    const std::int32_t quotient = limit / base;
    const std::int32_t remainder = limit % base;
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') {
        ++i;
    }
    bool negative = false;
    if (signAllowed && i < text.size()) {
        if (text[i] == u'+') {
            ++i;
        } else if (text[i] == u'-') {
            negative = true;
            ++i;
        }
    }
    std::int32_t result = 0;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i]);
        if (digit < 0 || digit >= base) {
            break;
        }
        // Exact limit check: the limit itself is the largest value that can be read.
        if (!(result < quotient || (result == quotient && digit <= remainder))) {
            break;
        }
        result = result * base + digit;
    }
    return negative ? -result : result;
}

std::optional<BaseConversion> ConvertBaseText(int sourceBase, std::u16string_view text) {
    if (!IsKnownBase(sourceBase)) {
        return std::nullopt;
    }
    // Position is not checked here: "1-2" passes and is read as 1, since ParseDigits stops at the
    // sign. Empty text passes too and gives "0" in each target.
    for (const char16_t c : text) {
        if (c != u'.' && c != u'-' && !IsSourceDigit(c, sourceBase)) {
            return std::nullopt;
        }
    }
    const bool negative = text.find(u'-') != std::u16string_view::npos;
    const bool hasPoint = text.find(u'.') != std::u16string_view::npos;

    BaseConversion result;
    result.normalisedSource = std::u16string(text);
    std::int32_t whole = 0;
    std::int32_t point = 0;
    if (hasPoint) {
        auto& normalised = result.normalisedSource;
        // The loop ends at the point at the latest, so the find below succeeds: "10.00" becomes
        // "10.", whose empty point part reads as 0.
        while (!normalised.empty() && normalised.back() == u'0') {
            normalised.pop_back();
        }
        const std::u16string_view view = normalised;
        const std::size_t dot = view.find(u'.');
        whole = ParseDigits(view.substr(0, dot), sourceBase, negative, kLimit);
        point = ParseDigits(view.substr(dot + 1), sourceBase, false, kLimit);
    } else {
        whole = ParseDigits(text, sourceBase, negative, kLimit);
    }

    std::size_t slot = 0;
    for (const int base : kBases) {
        // IsKnownBase has assured that exactly one base is skipped, so slot stays below 4.
        if (base == sourceBase) {
            continue;
        }
        // The flag, not the sign of whole, decides: "-0.5" has a whole part of 0 and still yields
        // "-0.5".
        std::u16string out = FormatDigits(whole, base, negative);
        if (hasPoint) {
            out += u'.';
            out += FormatDigits(point, base, false);
        }
        result.targets[slot++] = BaseText{base, std::move(out)};
    }
    return result;
}

std::u16string_view InvalidInputMessage(int sourceBase) {
    switch (sourceBase) {
    case 2:
        return u"您输入的二进制数有误，请检查！";
    case 8:
        return u"您输入的八进制数有误，请检查！";
    case 10:
        return u"您输入的十进制数有误，请检查！";
    case 16:
        return u"您输入的十六进制数有误，请检查！";
    case 32:
        return u"您输入的三十二进制数有误，请检查！";
    default:
        return {};
    }
}

} // namespace baseconv
