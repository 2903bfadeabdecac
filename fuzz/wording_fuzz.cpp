// The result wordings: Chinese numerals, financial capitals and digit grouping. Besides the
// character sets and the refusals, the numeral readings are read back into a number here and
// must give the integer part they came from, and both wordings must take the same walk.
#include "fuzzcheck.h"

#include "eval/numbertext.h"
#include "tools/wording/wording.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using fuzzcheck::IsDigit;
using fuzzcheck::Printable;

namespace {

constexpr std::u16string_view kOrdinaryDigits = u"零一二三四五六七八九";
constexpr std::u16string_view kCapitalDigits = u"零壹贰叁肆伍陆柒捌玖";

bool IsPlain(std::u16string_view t) {
    return std::all_of(t.begin(), t.end(), [](char16_t c) { return IsDigit(c) || c == u'-' || c == u'.'; });
}

bool OutOfRange(std::u16string_view t) {
    return t.substr(0, t.find(u'.')).size() > 16 || !IsPlain(t);
}

bool Only(std::u16string_view text, std::u16string_view allowed) {
    return std::all_of(text.begin(), text.end(),
                       [&](char16_t c) { return allowed.find(c) != std::u16string_view::npos; });
}

// A reading of numerals (either set) as a number: digits, 十 百 千 within a group, 万 closing
// the ten-thousands, 亿 closing the hundred-millions (after a 万 group of its own, as in 一万亿).
std::uint64_t ReadNumerals(std::u16string_view text, std::u16string_view digits, std::u16string_view units) {
    std::uint64_t total = 0, upper = 0, section = 0, number = 0;
    for (const char16_t c : text) {
        if (const std::size_t d = digits.find(c); d != std::u16string_view::npos) {
            number = d;
        } else if (const std::size_t u = units.find(c); u != std::u16string_view::npos) {
            const std::uint64_t unit[] = {10, 100, 1000};
            section += number * unit[u];
            number = 0;
        } else if (c == u'万') {
            upper += (section + number) * 10000;
            section = number = 0;
        } else if (c == u'亿') {
            total += (upper + section + number) * 100000000;
            upper = section = number = 0;
        }
    }
    return total + upper + section + number;
}

// The ordinary reading's characters in the financial set, one for one.
std::u16string ToCapitals(std::u16string_view text) {
    constexpr std::u16string_view kFrom = u"零一二三四五六七八九十百千";
    constexpr std::u16string_view kTo = u"零壹贰叁肆伍陆柒捌玖拾佰仟";
    std::u16string out(text);
    for (char16_t& c : out)
        if (const std::size_t k = kFrom.find(c); k != std::u16string_view::npos)
            c = kTo[k];
    return out;
}

void CheckWordings(std::u16string_view text) {
    const std::string where = Printable(text);
    const std::u16string numerals = wording::SpellChineseNumerals(text);
    const std::u16string capitals = wording::SpellFinancialCapitals(text);
    const std::u16string grouped = wording::GroupDigits(text);

    if (!IsPlain(text)) {
        FUZZ_CHECK(grouped == text, where);
    } else {
        std::u16string ungrouped = grouped;
        std::erase(ungrouped, u',');
        FUZZ_CHECK(ungrouped == text, where + " grouped " + Printable(grouped));
        const std::size_t dot = grouped.find(u'.');
        FUZZ_CHECK(grouped.find(u',', dot == std::u16string::npos ? grouped.size() : dot) ==
                       std::u16string::npos,
                   where);
        std::u16string_view integer = std::u16string_view(grouped).substr(0, dot);
        if (!integer.empty() && integer.front() == u'-')
            integer.remove_prefix(1);
        // Groups of three from the right; the first of one to three; never an empty group.
        std::size_t run = 0;
        bool first = true;
        for (auto it = integer.rbegin(); it != integer.rend(); ++it) {
            if (*it == u',') {
                FUZZ_CHECK(run == 3, where + " grouped " + Printable(grouped));
                run = 0;
            } else {
                ++run;
            }
            first = false;
        }
        FUZZ_CHECK(first || (run >= 1 && run <= 3), where + " grouped " + Printable(grouped));
    }

    if (OutOfRange(text)) {
        FUZZ_CHECK(numerals == wording::kOutOfRangeText && capitals == wording::kOutOfRangeText, where);
        return;
    }
    FUZZ_CHECK(numerals != wording::kOutOfRangeText && capitals != wording::kOutOfRangeText, where);
    FUZZ_CHECK(Only(numerals, u"零一二三四五六七八九十百千万亿点负"), where + " gave " + Printable(numerals));
    const bool negative = !text.empty() && text.front() == u'-';
    FUZZ_CHECK((numerals.find(u'负') != std::u16string::npos) == negative, where);
    FUZZ_CHECK(!negative || numerals.front() == u'负', where);
    FUZZ_CHECK(std::count(numerals.begin(), numerals.end(), u'点') ==
                   (text.find(u'.') != std::u16string_view::npos),
               where);

    std::u16string_view body = text;
    if (negative)
        body.remove_prefix(1);
    const std::size_t dot = body.find(u'.');
    const std::u16string_view integer = body.substr(0, dot);
    const std::u16string_view spokenAll = std::u16string_view(numerals).substr(negative ? 1 : 0);
    const std::u16string_view spokenInteger = spokenAll.substr(0, spokenAll.find(u'点'));

    // The decimals are read digit by digit, nothing else.
    if (dot != std::u16string_view::npos) {
        std::u16string expected;
        for (const char16_t c : body.substr(dot + 1))
            if (IsDigit(c))
                expected += kOrdinaryDigits[static_cast<std::size_t>(c - u'0')];
        FUZZ_CHECK(spokenAll.substr(spokenAll.find(u'点') + 1) == expected,
                   where + " gave " + Printable(numerals));
    }
    // An integer part in digits without a leading zero reads back as its value.
    const bool digitsOnly = !integer.empty() && std::all_of(integer.begin(), integer.end(), IsDigit);
    if (digitsOnly && (integer.size() == 1 || integer.front() != u'0')) {
        std::uint64_t value = 0;
        for (const char16_t c : integer)
            value = value * 10 + static_cast<std::uint64_t>(c - u'0');
        FUZZ_CHECK(ReadNumerals(spokenInteger, kOrdinaryDigits, u"十百千") == value,
                   where + " gave " + Printable(numerals));
        FUZZ_CHECK(value == 0 || spokenInteger.front() != u'零', where + " gave " + Printable(numerals));
    }

    if (negative) {
        FUZZ_CHECK(capitals == wording::kNegativeAmountText, where);
        return;
    }
    FUZZ_CHECK(Only(capitals, u"零壹贰叁肆伍陆柒捌玖拾佰仟万亿元整角分"),
               where + " gave " + Printable(capitals));
    const std::size_t yuan = capitals.find(u'元');
    FUZZ_CHECK(yuan != std::u16string::npos, where);
    FUZZ_CHECK(std::u16string_view(capitals).substr(0, yuan) == ToCapitals(spokenInteger),
               "the two wordings walk differently: " + where);
    const std::u16string_view ending = std::u16string_view(capitals).substr(yuan);
    if (dot == std::u16string_view::npos) {
        FUZZ_CHECK(ending == u"元整", where);
    } else {
        // At most two decimals, cut, never rounded.
        std::u16string expected = u"元";
        const std::u16string_view decimals = body.substr(dot + 1, 2);
        for (std::size_t i = 0; i < decimals.size(); ++i) {
            if (IsDigit(decimals[i]))
                expected += kCapitalDigits[static_cast<std::size_t>(decimals[i] - u'0')];
            expected += i == 0 ? u'角' : u'分';
        }
        FUZZ_CHECK(ending == expected, where + " gave " + Printable(capitals));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckWordings(fuzzcheck::Text(data, size));
    // The texts the result box really holds: a value displayed with a precision.
    if (size >= 9) {
        double d = 0;
        std::memcpy(&d, data, sizeof d);
        if (std::isfinite(d))
            CheckWordings(eval::FormatDisplay(d, data[8] % 11));
    }
    return 0;
}
