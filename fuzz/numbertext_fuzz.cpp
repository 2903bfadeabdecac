// Number text: reading decimal numbers and integer operands, and the two ways values are
// written (the 15-digit general form between rewriting steps, the display with N decimals).
// Each reading is compared with a reading of the same grammar written here from the rules;
// each written text is read back and must stand for the value within its rounding.
#include "fuzzcheck.h"

#include "eval/errors.h"
#include "eval/numbertext.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <locale.h>
#include <stdlib.h>

using fuzzcheck::IsDigit;
using fuzzcheck::Printable;

namespace {

locale_t CLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// What the grammar of number text says about a text, without converting it.
struct NumberSyntax {
    bool valid = false;
    bool negative = false;
    bool zero = true;              // every mantissa digit is 0
    long long decimalExponent = 0; // of the first nonzero digit, when !zero
    std::string clean;             // sign, digits, point, "e" and exponent, for strtold
};

NumberSyntax ParseNumberSyntax(std::u16string_view t) {
    NumberSyntax s;
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n && t[i] == u' ')
        ++i;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        s.negative = t[i] == u'-';
        ++i;
    }
    std::string intDigits, fracDigits;
    bool point = false;
    while (i < n && IsDigit(t[i]))
        intDigits += static_cast<char>(t[i++]);
    if (i < n && t[i] == u'.') {
        point = true;
        ++i;
        while (i < n && IsDigit(t[i]))
            fracDigits += static_cast<char>(t[i++]);
    }
    if (intDigits.empty() && !point)
        return s;
    long long exponent = 0;
    if (i < n && (t[i] == u'E' || t[i] == u'e')) {
        ++i;
        bool negExp = false;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) {
            negExp = t[i] == u'-';
            ++i;
        }
        while (i < n && IsDigit(t[i])) {
            if (exponent >= 500)
                return s; // a digit after the exponent reached 500
            exponent = exponent * 10 + (t[i++] - u'0');
        }
        if (negExp)
            exponent = -exponent;
    }
    while (i < n && t[i] == u' ')
        ++i;
    if (i != n)
        return s;
    s.valid = true;
    const std::size_t firstInt = intDigits.find_first_not_of('0');
    const std::size_t firstFrac = fracDigits.find_first_not_of('0');
    if (firstInt != std::string::npos) {
        s.zero = false;
        s.decimalExponent = static_cast<long long>(intDigits.size() - firstInt) - 1 + exponent;
    } else if (firstFrac != std::string::npos) {
        s.zero = false;
        s.decimalExponent = -static_cast<long long>(firstFrac) - 1 + exponent;
    }
    s.clean = std::string(s.negative ? "-" : "") + (intDigits.empty() ? "0" : intDigits) + "." +
              (fracDigits.empty() ? "0" : fracDigits) + "e" + std::to_string(exponent);
    return s;
}

struct IntegerSyntax {
    bool valid = false;
    long long value = 0;
};

IntegerSyntax ParseIntegerSyntax(std::u16string_view t) {
    IntegerSyntax s;
    std::size_t i = 0;
    const std::size_t n = t.size();
    while (i < n && t[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (t[i] == u'$' || t[i] == u'x' || t[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && t[i] == u'0' && (t[i + 1] == u'x' || t[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return s;
    long long v = 0;
    for (; i < n; ++i) {
        const char16_t c = t[i];
        int d = -1;
        if (IsDigit(c))
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        if (d < 0)
            return s;
        v = std::min<long long>(v * base + d, 1LL << 40); // saturate well above the range
    }
    if (v > (negative ? 2147483648LL : 2147483647LL))
        return s;
    s.valid = true;
    s.value = negative ? -v : v;
    return s;
}

std::u16string Ascii(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

void CheckReadNumber(std::u16string_view text) {
    long double tried = 0;
    const bool ok = eval::TryReadNumber(text, tried);
    bool threw = false;
    long double read = 0;
    try {
        read = eval::ReadNumber(text);
    } catch (const eval::ConversionError& e) {
        threw = true;
        FUZZ_CHECK(e.text() == u"'" + std::u16string(text) + u"' is not a valid floating point value",
                   Printable(e.text()));
    }
    FUZZ_CHECK(ok != threw, Printable(text));
    const NumberSyntax syntax = ParseNumberSyntax(text);
    if (!syntax.valid) {
        FUZZ_CHECK(!ok, "read a text outside the grammar: " + Printable(text));
        return;
    }
    // Only overflow of the extended range refuses a text of the grammar (max about 1.19E4932).
    if (syntax.zero || syntax.decimalExponent <= 4931)
        FUZZ_CHECK(ok, "refused a number text: " + Printable(text));
    if (!syntax.zero && syntax.decimalExponent >= 4933)
        FUZZ_CHECK(!ok, "read a number beyond the extended range: " + Printable(text));
    if (!ok)
        return;
    FUZZ_CHECK(std::memcmp(&tried, &read, 10) == 0, Printable(text));
    FUZZ_CHECK(std::isfinite(tried), Printable(text));
    long double expected = strtold_l(syntax.clean.c_str(), nullptr, CLocale());
    // Below the smallest normal extended value the reading gives zero, never a subnormal.
    if (std::fabs(expected) < LDBL_MIN)
        expected = 0;
    FUZZ_CHECK(tried == expected, "value differs from the C library's reading: " + Printable(text));
    if (tried != 0)
        FUZZ_CHECK(std::signbit(tried) == syntax.negative, Printable(text));
}

void CheckReadInteger(std::u16string_view text) {
    std::int32_t tried = 0;
    const bool ok = eval::TryReadInteger(text, tried);
    bool threw = false;
    std::int32_t read = 0;
    try {
        read = eval::ReadInteger(text);
    } catch (const eval::ConversionError& e) {
        threw = true;
        FUZZ_CHECK(e.text() == u"''" + std::u16string(text) + u"'' is not a valid integer value",
                   Printable(e.text()));
    }
    FUZZ_CHECK(ok != threw, Printable(text));
    const IntegerSyntax syntax = ParseIntegerSyntax(text);
    FUZZ_CHECK(ok == syntax.valid, "integer reading disagrees with the grammar: " + Printable(text));
    if (!ok)
        return;
    FUZZ_CHECK(tried == read && tried == syntax.value, Printable(text));
    // The value goes through decimal text and back unchanged.
    std::int32_t again = 0;
    FUZZ_CHECK(eval::TryReadInteger(Ascii(std::to_string(tried)), again) && again == tried, Printable(text));
}

// Splits "[-]mantissa[E[-]exponent]" for the checks of the written forms.
struct Written {
    bool negative = false;
    std::string integer;  // digits before the point
    std::string fraction; // digits after it
    bool point = false;
    bool exponentForm = false;
    std::string exponent; // as written, sign included
};

bool Split(const std::u16string& text, Written& w) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == u'-') {
        w.negative = true;
        ++i;
    }
    while (i < text.size() && IsDigit(text[i]))
        w.integer += static_cast<char>(text[i++]);
    if (i < text.size() && text[i] == u'.') {
        w.point = true;
        ++i;
        while (i < text.size() && IsDigit(text[i]))
            w.fraction += static_cast<char>(text[i++]);
    }
    if (i < text.size() && text[i] == u'E') {
        w.exponentForm = true;
        ++i;
        if (i < text.size() && text[i] == u'-')
            w.exponent += static_cast<char>(text[i++]);
        std::size_t digits = 0;
        while (i < text.size() && IsDigit(text[i])) {
            w.exponent += static_cast<char>(text[i++]);
            ++digits;
        }
        if (digits == 0)
            return false;
    }
    return i == text.size() && !w.integer.empty() && (!w.point || !w.fraction.empty());
}

// The power of ten of the first significant digit a written text shows.
long double LeadingPlace(const Written& w) {
    long long place = 0;
    const std::size_t firstInt = w.integer.find_first_not_of('0');
    if (firstInt != std::string::npos)
        place = static_cast<long long>(w.integer.size() - firstInt) - 1;
    else
        place = -static_cast<long long>(w.fraction.find_first_not_of('0')) - 1;
    if (w.exponentForm)
        place += std::stoll(w.exponent);
    return static_cast<long double>(place);
}

// Half a unit of the given significant digit of a written text, with a hair of room for the
// power of ten itself, plus what reading the text back into extended precision may round.
long double RoundingBound(const Written& w, int digit, long double readBack) {
    return 0.5L * powl(10.0L, LeadingPlace(w) - (digit - 1)) * (1 + 1e-15L) + std::fabs(readBack) * 0x1p-63L;
}

long double ReadBack(const std::u16string& text) {
    long double v = 0;
    FUZZ_CHECK(eval::TryReadNumber(text, v), "a written number does not read: " + Printable(text));
    return v;
}

void CheckGeneral(double d) {
    const std::u16string g = eval::FormatGeneral(d);
    if (!std::isfinite(d)) {
        FUZZ_CHECK(g == (std::isnan(d) ? u"NAN" : d < 0 ? u"-INF" : u"INF"), Printable(g));
        long double unused = 0;
        FUZZ_CHECK(!eval::TryReadNumber(g, unused), Printable(g));
        return;
    }
    if (d == 0) {
        FUZZ_CHECK(g == u"0", Printable(g));
        return;
    }
    Written w;
    FUZZ_CHECK(Split(g, w), "general form malformed: " + Printable(g));
    FUZZ_CHECK(w.negative == (d < 0), Printable(g));
    FUZZ_CHECK(!w.point || w.fraction.back() != '0', "trailing zero: " + Printable(g));
    const std::string digits = w.integer + w.fraction;
    const std::size_t first = digits.find_first_not_of('0');
    FUZZ_CHECK(first != std::string::npos && digits.size() - first <= 15,
               "more than 15 digits: " + Printable(g));
    const long double r = ReadBack(g);
    const long double m = std::fabs(r);
    if (w.exponentForm) {
        FUZZ_CHECK(w.integer.size() == 1 && w.integer[0] != '0', Printable(g));
        FUZZ_CHECK(w.exponent[0] != '+' && w.exponent[w.exponent[0] == '-' ? 1 : 0] != '0', Printable(g));
        FUZZ_CHECK(m >= 1e15L || m < 1e-4L, "exponent form in the fixed range: " + Printable(g));
    } else {
        FUZZ_CHECK(w.integer.size() == 1 || w.integer[0] != '0', "leading zero: " + Printable(g));
        FUZZ_CHECK(m < 1e15L && m >= 1e-4L, "fixed form outside its range: " + Printable(g));
    }
    const long double err = std::fabs(r - static_cast<long double>(d));
    // Rounded to 18 significant digits, then at the 15th: within half a unit of each of those
    // places. A bound taken as a fraction of the value instead leaves no room for the read-back
    // error where the leading digit is 1.
    FUZZ_CHECK(err <= RoundingBound(w, 15, r) + RoundingBound(w, 18, 0),
               "not within 15 digits: " + Printable(g));
    // The general form is a fixed point: its value written again gives the same text. Only at
    // the top of the double range does the 15-digit text stand for more than the largest double
    // (1.79769313486232E308), so that storing it again overflows.
    const double stored = static_cast<double>(r);
    if (std::isinf(stored))
        FUZZ_CHECK(std::fabs(d) >= 1.797693134862315e308, "general form overflows: " + Printable(g));
    else
        FUZZ_CHECK(eval::FormatGeneral(stored) == g, "not stable: " + Printable(g));
}

void CheckDisplay(double d, int decimals) {
    const std::u16string s = eval::FormatDisplay(d, decimals);
    const int shown = decimals > 18 ? 2 : decimals;
    if (decimals > 18)
        FUZZ_CHECK(s == eval::FormatDisplay(d, 2), Printable(s));
    for (const char16_t c : s)
        FUZZ_CHECK(IsDigit(c) || c == u'-' || c == u'.' || c == u'E', "display character: " + Printable(s));
    Written w;
    FUZZ_CHECK(Split(s, w), "display malformed: " + Printable(s));
    FUZZ_CHECK(!w.negative || d < 0, Printable(s));
    const long double v = static_cast<long double>(d);
    const long double r = ReadBack(s);
    if (w.exponentForm) {
        FUZZ_CHECK(std::fabs(v) >= 0.99999999999999999e18L, "exponent form below 1E18: " + Printable(s));
        FUZZ_CHECK(w.integer.size() == 1 && w.integer[0] != '0' && w.exponent[0] != '-', Printable(s));
        FUZZ_CHECK(!w.point || w.fraction.back() != '0', Printable(s));
        FUZZ_CHECK(w.fraction.size() <= 17, "more than 18 digits: " + Printable(s));
        const std::size_t pad = (shown == 3 || shown == 4) ? static_cast<std::size_t>(shown) : 1;
        const std::string plain = std::to_string(std::stoi(w.exponent));
        const std::string padded = plain.size() < pad ? std::string(pad - plain.size(), '0') + plain : plain;
        FUZZ_CHECK(w.exponent == padded, "exponent padding: " + Printable(s));
        FUZZ_CHECK(std::fabs(r - v) <= RoundingBound(w, 18, r), "not within 18 digits: " + Printable(s));
        FUZZ_CHECK(w.negative == (d < 0), Printable(s));
        return;
    }
    FUZZ_CHECK(std::fabs(v) < 1e18L, "fixed display of 1E18 or more: " + Printable(s));
    FUZZ_CHECK(w.integer.size() == 1 || w.integer[0] != '0', "leading zero: " + Printable(s));
    FUZZ_CHECK(w.point == (shown > 0) && static_cast<int>(w.fraction.size()) == shown,
               "decimals: " + Printable(s));
    const std::string digits = w.integer + w.fraction;
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    FUZZ_CHECK(w.negative == (d < 0 && !zero), "sign of the display: " + Printable(s));
    // Half away from zero at the last decimal, after 18 significant digits.
    const long double tolerance = 0.5L * powl(10.0L, -shown) * (1 + 1e-15L) + std::fabs(v) * 1e-17L;
    FUZZ_CHECK(std::fabs(r - v) <= tolerance, "display not within its rounding: " + Printable(s));
}

// The general form, the display with every precision from `from` to `to`, one above 18 and one
// below zero.
void CheckFormats(double d, int from, int to) {
    CheckGeneral(d);
    if (!std::isfinite(d))
        return;
    for (int decimals = from; decimals <= to; ++decimals)
        CheckDisplay(d, decimals);
    const int decimals = from;
    CheckDisplay(d, 19 + decimals % 7);
    bool refused = false;
    try {
        (void)eval::FormatDisplay(d, -1 - decimals);
    } catch (const eval::FormatError& e) {
        refused = e.text().rfind(u"Format '", 0) == 0;
    }
    FUZZ_CHECK(refused, "a negative precision must fail as a format error");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = fuzzcheck::Text(data, size);
    CheckReadNumber(text);
    CheckReadInteger(text);
    long double value = 0;
    if (eval::TryReadNumber(text, value))
        CheckFormats(static_cast<double>(value), 0, 18);
    // The first bytes as the bits of a double reach every value, subnormals and 1E300 included.
    if (size >= 8) {
        double d = 0;
        std::memcpy(&d, data, sizeof d);
        const int decimals = size > 8 ? data[8] % 19 : 2;
        CheckFormats(d, decimals, decimals);
    }
    return 0;
}
