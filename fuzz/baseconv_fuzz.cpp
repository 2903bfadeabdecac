// The base conversion routines. ConvertBaseText is compared with the conversion done here
// from the rules (digit check, trailing zeros of the point part, whole and point values read
// against the limit, every output from the same value and sign); integer results must convert
// back from every other base to the same texts.
#include "fuzzcheck.h"

#include "tools/baseconv/baseconversion.h"

#include <algorithm>
#include <cstring>

using fuzzcheck::Printable;

namespace {

constexpr std::u16string_view kSymbols = u"0123456789ABCDEFGHIJKLMNOPQRSTUV";

int SymbolValue(char16_t c) {
    if (c >= u'a' && c <= u'z')
        c = static_cast<char16_t>(c - u'a' + u'A');
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return -1;
}

// The leading digits' value: the reading stops where the next digit would pass the limit.
std::int64_t LeadingValue(std::u16string_view t, int base, bool signAllowed, std::int64_t limit) {
    if (base < 2 || base > 32)
        return 0;
    std::size_t i = 0;
    while (i < t.size() && t[i] == u' ')
        ++i;
    bool negative = false;
    if (signAllowed && i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    std::int64_t v = 0;
    for (; i < t.size(); ++i) {
        const int d = SymbolValue(t[i]);
        if (d < 0 || d >= base || v * base + d > limit)
            break;
        v = v * base + d;
    }
    return negative ? -v : v;
}

std::u16string Digits(std::uint32_t magnitude, int base) {
    std::u16string out;
    do {
        out.insert(out.begin(), kSymbols[magnitude % static_cast<std::uint32_t>(base)]);
        magnitude /= static_cast<std::uint32_t>(base);
    } while (magnitude != 0);
    return out;
}

std::uint32_t Magnitude(std::int64_t v) {
    return static_cast<std::uint32_t>(v < 0 ? -v : v);
}

bool Accepted(std::u16string_view text, int base) {
    return std::all_of(text.begin(), text.end(), [&](char16_t c) {
        return c == u'.' || c == u'-' ||
               kSymbols.substr(0, static_cast<std::size_t>(base)).find(c) != std::u16string_view::npos;
    });
}

std::u16string Output(std::int64_t whole, bool negative, bool hasPoint, std::int64_t point, int base) {
    std::u16string out = (negative ? u"-" : u"") + Digits(Magnitude(whole), base);
    if (hasPoint)
        out += u"." + Digits(Magnitude(point), base);
    return out;
}

// "-" at most once and first, then digits without a leading zero whose value is within the limit.
bool IsShortestForm(std::u16string_view text, int base) {
    std::u16string_view digits = text;
    if (!digits.empty() && digits.front() == u'-')
        digits.remove_prefix(1);
    if (digits.empty() || (digits.size() > 1 && digits.front() == u'0'))
        return false;
    std::int64_t v = 0;
    for (const char16_t c : digits) {
        const int d = SymbolValue(c);
        if (d < 0 || d >= base)
            return false;
        v = v * base + d;
        if (v > baseconv::kLimit)
            return false;
    }
    return true;
}

void CheckConversion(int source, std::u16string_view text) {
    const std::string where = std::to_string(source) + ": " + Printable(text);
    const std::optional<baseconv::BaseConversion> result = baseconv::ConvertBaseText(source, text);
    const bool known =
        std::find(baseconv::kBases.begin(), baseconv::kBases.end(), source) != baseconv::kBases.end();
    FUZZ_CHECK(result.has_value() == (known && Accepted(text, source)), where);
    if (!result)
        return;
    FUZZ_CHECK(!baseconv::InvalidInputMessage(source).empty(), where);

    const bool negative = text.find(u'-') != std::u16string_view::npos;
    const bool hasPoint = text.find(u'.') != std::u16string_view::npos;
    std::u16string normalised(text);
    if (hasPoint)
        while (normalised.back() == u'0')
            normalised.pop_back();
    FUZZ_CHECK(result->normalisedSource == normalised, where);
    const std::u16string_view n = normalised;
    const std::size_t dot = n.find(u'.');
    const std::int64_t whole = LeadingValue(n.substr(0, dot), source, negative, baseconv::kLimit);
    const std::int64_t point =
        hasPoint ? LeadingValue(n.substr(dot + 1), source, false, baseconv::kLimit) : 0;

    std::size_t slot = 0;
    for (const int base : baseconv::kBases) {
        if (base == source)
            continue;
        const baseconv::BaseText& target = result->targets[slot++];
        FUZZ_CHECK(target.base == base, where);
        FUZZ_CHECK(target.text == Output(whole, negative, hasPoint, point, base),
                   where + " base " + std::to_string(base) + " gave " + Printable(target.text));
    }
    if (hasPoint)
        return;

    // An integer converted back from any other base gives the same texts; for a source in
    // its shortest form (no leading zeros, one leading "-" at most, within the limit) that is
    // the source itself.
    const std::u16string canonical = Output(whole, negative, false, 0, source);
    for (const baseconv::BaseText& target : result->targets) {
        const auto back = baseconv::ConvertBaseText(target.base, target.text);
        FUZZ_CHECK(back.has_value(), where + " back from " + Printable(target.text));
        for (const baseconv::BaseText& again : back->targets) {
            const auto& expected =
                again.base == source
                    ? canonical
                    : std::find_if(result->targets.begin(), result->targets.end(),
                                   [&](const baseconv::BaseText& t) { return t.base == again.base; })
                          ->text;
            FUZZ_CHECK(again.text == expected, where + " back from base " + std::to_string(target.base) +
                                                   " to " + std::to_string(again.base) + " gave " +
                                                   Printable(again.text));
        }
    }
    FUZZ_CHECK(!IsShortestForm(text, source) || canonical == normalised,
               where + " gave " + Printable(canonical));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6)
        return 0;
    // Byte 0: the source base (one of the five, now and then another); bytes 1-4: a value and
    // byte 5 a base and a limit for the two digit routines; the rest: the source text.
    const int source = data[0] % 8 < 5 ? baseconv::kBases[data[0] % 8] : static_cast<int>(data[0] / 8) - 2;
    std::int32_t value = 0;
    std::memcpy(&value, data + 1, sizeof value);
    const int anyBase = data[5] % 40 - 2;
    const std::u16string text = fuzzcheck::Text(data + 6, size - 6);

    CheckConversion(source, text);

    const bool negativeFlag = (data[5] & 0x80) != 0;
    const std::u16string formatted = baseconv::FormatDigits(value, anyBase, negativeFlag);
    if (anyBase < 2 || anyBase > 32) {
        FUZZ_CHECK(formatted.empty(), std::to_string(anyBase));
    } else {
        const std::uint32_t magnitude =
            value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
        FUZZ_CHECK(formatted == (negativeFlag ? u"-" : u"") + Digits(magnitude, anyBase),
                   std::to_string(value) + " base " + std::to_string(anyBase));
    }
    const std::int32_t limit = value < 0 ? (value == INT32_MIN ? 0 : -value) : value;
    const std::int32_t parsed = baseconv::ParseDigits(text, anyBase, negativeFlag, limit);
    FUZZ_CHECK(parsed == LeadingValue(text, anyBase, negativeFlag, limit),
               Printable(text) + " base " + std::to_string(anyBase) + " limit " + std::to_string(limit));
    return 0;
}
