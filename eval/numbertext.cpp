#include "eval/numbertext.h"

#include "eval/errors.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <locale.h>
#include <stdlib.h>

static_assert(std::numeric_limits<long double>::digits == 64, "the engine needs the x87 80-bit extended type");

namespace eval {

namespace {

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

std::u16string ascii(std::string_view s) { return std::u16string(s.begin(), s.end()); }

// A magnitude as decimal digits d1 d2 ... with the point after the first: value = d1.d2... x 10^exponent.
struct Digits {
    std::string digits;
    int exponent = 0;
};

// The magnitude of a finite, non-zero value rounded to 18 significant digits.
Digits eighteenDigits(double value) {
    std::array<char, 64> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                   std::chars_format::scientific, 17);
    std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    Digits d;
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    int exp = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exp);
    d.exponent = exp;
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero on the digit after them.
// keep may be 0 (the result is 0 or one unit of the next higher place) or negative (0).
void roundDigits(Digits& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size()))
        return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
    d.digits.resize(static_cast<std::size_t>(keep));
    if (!up)
        return;
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
        d.digits[static_cast<std::size_t>(i)] = '0';
        --i;
    }
    if (i >= 0) {
        ++d.digits[static_cast<std::size_t>(i)];
    } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.exponent;
    }
}

void dropTrailingZeros(std::string& digits) {
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
}

std::string exponentForm(const std::string& digits, int exponent, int minExponentDigits) {
    std::string out(1, digits[0]);
    if (digits.size() > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += 'E';
    if (exponent < 0)
        out += '-';
    std::string e = std::to_string(std::abs(exponent));
    if (static_cast<int>(e.size()) < minExponentDigits)
        e.insert(0, static_cast<std::size_t>(minExponentDigits) - e.size(), '0');
    return out + e;
}

std::u16string nonFinite(double value) {
    if (std::isnan(value))
        return u"NAN";
    return value < 0 ? u"-INF" : u"INF";
}

} // namespace

bool TryReadNumber(std::u16string_view text, long double& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    std::string clean;
    clean.reserve(n + 2);
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        clean += static_cast<char>(text[i]);
        ++i;
    }
    bool mantissa = false;
    while (i < n && isDigit(text[i])) {
        clean += static_cast<char>(text[i++]);
        mantissa = true;
    }
    if (i < n && text[i] == u'.') {
        mantissa = true;
        ++i;
        clean += '.';
        while (i < n && isDigit(text[i]))
            clean += static_cast<char>(text[i++]);
    }
    if (!mantissa)
        return false;
    if (clean.back() == '.' && (clean.size() == 1 || !isDigit(static_cast<char16_t>(clean[clean.size() - 2]))))
        clean += '0'; // a lone point reads as zero
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            ++i;
        }
        int exponent = 0;
        while (i < n && isDigit(text[i])) {
            // Digits are taken while the exponent read so far is below 500; one more after that
            // makes the text invalid.
            if (exponent >= 500)
                return false;
            exponent = exponent * 10 + (text[i] - u'0');
            ++i;
        }
        if (exponent != 0) {
            clean += negative ? "e-" : "e";
            clean += std::to_string(exponent);
        }
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        return false;
    char* end = nullptr;
    const long double v = strtold_l(clean.c_str(), &end, cLocale());
    if (end != clean.c_str() + clean.size() || std::isinf(v))
        return false; // beyond the extended range
    value = v;
    return true;
}

long double ReadNumber(std::u16string_view text) {
    long double v = 0;
    if (!TryReadNumber(text, v))
        throw ConversionError(u"'" + std::u16string(text) + u"' is not a valid floating point value");
    return v;
}

bool TryReadInteger(std::u16string_view text, std::int32_t& value) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    if (i == n)
        return false;
    const long long limit = negative ? 2147483648LL : 2147483647LL;
    long long v = 0;
    for (; i < n; ++i) {
        const int d = base == 16 ? hexValue(text[i]) : (isDigit(text[i]) ? text[i] - u'0' : -1);
        if (d < 0)
            return false;
        v = v * base + d;
        if (v > limit)
            return false;
    }
    value = static_cast<std::int32_t>(negative ? -v : v);
    return true;
}

std::int32_t ReadInteger(std::u16string_view text) {
    std::int32_t v = 0;
    if (!TryReadInteger(text, v))
        throw ConversionError(u"''" + std::u16string(text) + u"'' is not a valid integer value");
    return v;
}

std::u16string FormatGeneral(double value) {
    if (value == 0)
        return u"0";
    if (!std::isfinite(value))
        return nonFinite(value);
    Digits d = eighteenDigits(value);
    roundDigits(d, 15);
    dropTrailingZeros(d.digits);
    const int e = d.exponent + 1; // magnitude = 0.d1d2... x 10^e
    std::string out = value < 0 ? "-" : "";
    if (e > 15 || e < -3) {
        out += exponentForm(d.digits, e - 1, 0);
    } else if (e >= 1) {
        std::string digits = d.digits;
        if (static_cast<int>(digits.size()) < e)
            digits.append(static_cast<std::size_t>(e) - digits.size(), '0');
        out.append(digits, 0, static_cast<std::size_t>(e));
        if (static_cast<int>(digits.size()) > e) {
            out += '.';
            out.append(digits, static_cast<std::size_t>(e));
        }
    } else {
        out += "0.";
        out.append(static_cast<std::size_t>(-e), '0');
        out += d.digits;
    }
    return ascii(out);
}

std::u16string FormatDisplay(double value, int decimals) {
    if (decimals < 0)
        throw FormatError(u"Format '%.-' invalid or incompatible with argument");
    if (decimals > 18)
        decimals = 2;
    if (!std::isfinite(value))
        return nonFinite(value);
    std::string out;
    if (value == 0) {
        out = "0";
        if (decimals > 0)
            out += "." + std::string(static_cast<std::size_t>(decimals), '0');
        return ascii(out);
    }
    Digits d = eighteenDigits(value);
    if (d.exponent >= 18) {
        dropTrailingZeros(d.digits);
        const int padTo = (decimals == 3 || decimals == 4) ? decimals : 0;
        return ascii((value < 0 ? "-" : "") + exponentForm(d.digits, d.exponent, padTo));
    }
    // Digit k (0-based) stands for 10^(exponent - k); the last decimal shown is 10^-decimals.
    roundDigits(d, d.exponent + decimals + 1);
    const bool zero = d.digits.find_first_not_of('0') == std::string::npos;
    // Lay the digits out on a fixed grid from 10^max(exponent,0) down to 10^-decimals.
    const int top = std::max(d.exponent, 0);
    std::string grid;
    for (int place = top; place >= -decimals; --place) {
        const int k = d.exponent - place;
        grid += (k >= 0 && k < static_cast<int>(d.digits.size())) ? d.digits[static_cast<std::size_t>(k)] : '0';
    }
    if (!zero && value < 0)
        out += '-';
    out.append(grid, 0, static_cast<std::size_t>(top) + 1);
    if (decimals > 0) {
        out += '.';
        out.append(grid, static_cast<std::size_t>(top) + 1);
    }
    return ascii(out);
}

} // namespace eval
