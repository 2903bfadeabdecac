#include "eval/numbertext.h"

#include "eval/errors.h"

#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <stdlib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

Digits roundedDigits(double value) {
    Digits d = eighteenDigits(value);
    roundDigits(d, 15);
    dropTrailingZeros(d.digits);
    return d;
}

// The magnitude rounded to 15 significant digits (via 18), trailing zeros dropped. When the
// shortest text that reads back as the value has at most 15 digits, those are the digits: the
// value lies within half a unit of its 17th digit of them, far inside the 15-digit rounding.
// With 16 or 17 digits, the digits after the 15th decide the rounding unless they are exactly
// half a unit of it (see below). Subnormal values carry fewer bits, so they always take the
// long way.
Digits fifteenDigits(double value) {
    if (std::fabs(value) < DBL_MIN)
        return roundedDigits(value);
    std::array<char, 32> buf{};
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    const std::size_t e = text.find('e');
    const std::size_t count = e == 1 ? 1 : e - 1; // "d" or "d.ddd"
    if (count <= 15) {
        Digits d;
        d.digits += text[0];
        if (e > 1)
            d.digits.append(text.substr(2, e - 2));
        std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), d.exponent);
        return d;
    }
    // With 16 or 17 digits, let T be the point half a unit of the 15th digit above S's first 15
    // digits (a 16-digit number). T is not strictly between the value and S: it would then lie
    // closer to the value than S and, with at most as many digits, be the shortest text instead.
    // And where the value lies within half a unit of the 18th digit of T (as close as the 18-digit
    // rounding can pull it onto T), T is within half an ulp of it (at least 0.27 units of the
    // 17th digit), so S is T itself. So unless S is T, the 18-digit text falls on S's side of T.
    const int tail = (text[16] - '0') * 10 + (count == 17 ? text[17] - '0' : 0);
    if (tail == 50)
        return roundedDigits(value);
    Digits d;
    d.digits += text[0];
    d.digits.append(text.substr(2, 14));
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), d.exponent);
    if (tail >= 50) {
        int i = 14;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
            d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
            ++d.digits[static_cast<std::size_t>(i)];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            d.digits.pop_back();
            ++d.exponent;
        }
    }
    dropTrailingZeros(d.digits);
    return d;
}

constexpr std::array<double, 23> kPowersOfTen{1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Most values are short decimals (59.25, 0.0012): some m / 10^k with m below 10^15 reads back as
// exactly the magnitude. The smallest such k gives m without trailing zeros. The magnitude then
// lies within half an ulp of m / 10^k, far inside half a unit of its 15th digit, so m's digits are
// the 15-digit rounding.
//
// Rounding to a whole number is done by adding and taking away 2^52, which rounds in the current
// mode exactly as nearbyint does for values below 2^52, without a call into the maths library.
double roundWhole(double nonNegativeBelow2p52) { return (nonNegativeBelow2p52 + 0x1p52) - 0x1p52; }

bool shortDecimal(double magnitude, std::uint64_t& m, std::size_t& k,
                  std::size_t maxDecimals = kPowersOfTen.size() - 1) {
    if (magnitude < 1e-4 || magnitude >= 1e15)
        return false;
    // A value that is some c / 10^k (c a whole number below 10^15, k <= maxDecimals) stays within
    // two rounding errors of a whole number when multiplied by 10^maxDecimals; one that lies
    // farther away is no short decimal, and a sine or a third is told so in one multiplication.
    const double widest = magnitude * kPowersOfTen[maxDecimals];
    if (widest < 0x1p52 && std::fabs(widest - roundWhole(widest)) > widest * 0x1p-50)
        return false;
    for (k = 0; k <= maxDecimals; ++k) {
        const double scaled = magnitude * kPowersOfTen[k];
        if (scaled >= 1e15)
            return false;
        const double candidate = roundWhole(scaled);
        if (candidate / kPowersOfTen[k] == magnitude) {
            m = static_cast<std::uint64_t>(candidate);
            return true;
        }
    }
    return false;
}

// Writes m / 10^k in fixed notation with at least `decimals` decimals, after an optional "-",
// into `out`; returns the length.
std::size_t fixedText(bool negative, std::uint64_t m, std::size_t k, char16_t* out, std::size_t decimals = 0) {
    std::array<char, 24> digits{};
    const auto res = std::to_chars(digits.data(), digits.data() + digits.size(), m);
    const std::size_t length = static_cast<std::size_t>(res.ptr - digits.data());
    const std::size_t intLength = length > k ? length - k : 0;
    const std::size_t fraction = std::max(k, decimals);
    const std::size_t total = static_cast<std::size_t>(negative) + std::max<std::size_t>(intLength, 1) +
                              (fraction > 0 ? fraction + 1 : 0);
    std::fill(out, out + total, u'0');
    std::size_t at = 0;
    if (negative)
        out[at++] = u'-';
    for (std::size_t i = 0; i < intLength; ++i)
        out[at++] = static_cast<char16_t>(digits[i]);
    if (intLength == 0)
        ++at; // the "0" before the point
    if (fraction == 0)
        return total;
    out[at++] = u'.';
    at += k - (length - intLength); // zeros between the point and the digits
    for (std::size_t i = intLength; i < length; ++i)
        out[at++] = static_cast<char16_t>(digits[i]);
    return total; // the rest up to `decimals` is already "0"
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

__extension__ using Wide = unsigned __int128;

// Powers of five for scaling by powers of ten in integers: 5^k itself (exact for k <= 27), and
// for dividing, 2^(63 + b) / 5^k rounded down, where b is the bit length of 5^k, so that it has
// 64 bits and is off by less than 2^-63 of itself.
constexpr std::size_t kFivePowerCount = 28;
struct FivePowers {
    std::array<std::uint64_t, kFivePowerCount> power{};
    std::array<std::uint64_t, kFivePowerCount> reciprocal{};
    std::array<int, kFivePowerCount> bits{};
};
constexpr FivePowers kFives = [] {
    FivePowers f;
    std::uint64_t p = 1;
    for (std::size_t k = 0; k < kFivePowerCount; ++k, p *= 5) {
        f.power[k] = p;
        f.bits[k] = static_cast<int>(std::bit_width(p));
        if (k > 0)
            f.reciprocal[k] = static_cast<std::uint64_t>((Wide{1} << (63 + f.bits[k])) / p);
    }
    return f;
}();

// The 15-digit rounding of most values without printing them: the magnitude times a power of
// ten, in integers, lands in [10^14, 10^15), exactly when the power is 10^0 ... 10^27 and off by
// less than 2^-63 of it (1.1E-4 of a unit of the 15th digit) when it is 10^-1 ... 10^-27.
// Rounding that to a whole number gives the rule's digits unless its fraction lies near one
// half, where the 18-digit rounding first could tip it (within 0.0005); there (within 2^-10, or
// exactly at a half), and outside the powers the table holds, it gives up.
// `mantissa` gets the 15 digits as a number in [10^14, 10^15): magnitude = mantissa x 10^(exponent - 14).
bool scaledMantissa(double value, std::uint64_t& mantissa, int& decimalExponent) {
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-13 && magnitude < 1e41))
        return false;
    // magnitude = significand x 2^binary (a normal value here).
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(magnitude);
    const std::uint64_t significand = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int binary = static_cast<int>(bits >> 52) - 1075;
    // floor(log10(2^(binary + 52))), the decimal exponent itself or one below it: 78913 / 2^18
    // is log10(2) closely enough for these exponents.
    int exponent = ((binary + 52) * 78913) >> 18;
    for (int attempt = 0; attempt < 2; ++attempt, ++exponent) {
        const int shift = 14 - exponent;
        if (shift <= -static_cast<int>(kFivePowerCount) || shift >= static_cast<int>(kFivePowerCount))
            return false;
        // scaled = product / 2^drop
        Wide product = 0;
        int drop = 0;
        if (shift >= 0) {
            product = Wide{significand} * kFives.power[static_cast<std::size_t>(shift)];
            drop = -(binary + shift);
        } else {
            const auto k = static_cast<std::size_t>(-shift);
            product = Wide{significand} * kFives.reciprocal[k];
            drop = 63 + kFives.bits[k] - shift - binary;
        }
        if (drop < 1 || drop > 120)
            return false; // not met in this range of magnitudes
        const Wide one = Wide{1} << drop;
        const auto whole = static_cast<std::uint64_t>(product >> drop);
        if (whole >= 1000000000000000ULL)
            continue;
        if (whole < 100000000000000ULL)
            return false;
        const Wide fraction = product & (one - 1);
        const Wide half = one >> 1;
        // With few bits below the point the fraction is exact, and only an exact half is a tie.
        if ((fraction > half ? fraction - half : half - fraction) < std::max(one >> 10, Wide{1}))
            return false;
        std::uint64_t m = whole + (fraction > half ? 1 : 0);
        if (m == 1000000000000000ULL) {
            m = 100000000000000ULL;
            ++exponent;
        }
        mantissa = m;
        decimalExponent = exponent;
        return true;
    }
    return false;
}

// Up to 16 decimal digits as bytes, one digit (0 to 9) a byte, the first in the lowest byte of
// `low`, the ninth in the lowest byte of `high`.
struct DigitBytes {
    std::uint64_t low = 0;
    std::uint64_t high = 0;

    // The digits from the n-th on (n below 16), zeros after them.
    DigitBytes from(std::size_t n) const {
        if (n == 0)
            return *this;
        if (n < 8)
            return {(low >> (8 * n)) | (high << (64 - 8 * n)), high >> (8 * n)};
        return {high >> (8 * (n - 8)), 0};
    }

    // Writes the 16 digits as characters to out[0..16).
    void write(char16_t* out) const {
#ifdef __SSE2__
        const __m128i bytes = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
        const __m128i zero = _mm_set1_epi16(u'0');
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_add_epi16(_mm_unpacklo_epi8(bytes, _mm_setzero_si128()), zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                         _mm_add_epi16(_mm_unpackhi_epi8(bytes, _mm_setzero_si128()), zero));
#else
        for (std::size_t i = 0; i < 8; ++i) {
            out[i] = static_cast<char16_t>(u'0' + ((low >> (8 * i)) & 0xff));
            out[i + 8] = static_cast<char16_t>(u'0' + ((high >> (8 * i)) & 0xff));
        }
#endif
    }
};

// The 15 digits of a mantissa in [10^14, 10^15). It is split into a 7-digit and an 8-digit part,
// and each part into halves, quarters and single digits in all lanes of a word at once, by
// multiplying with fixed-point reciprocals of 10^4, 100 and 10 that are exact for these ranges.
DigitBytes mantissaDigits(std::uint64_t mantissa) {
    const auto eightDigits = [](std::uint64_t x) {
        const std::uint64_t halves = (x / 10000) | ((x % 10000) << 32);
        const std::uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;
        const std::uint64_t quarters = hundreds | ((halves - 100 * hundreds) << 16);
        const std::uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000FULL;
        return tens | ((quarters - 10 * tens) << 8);
    };
    const std::uint64_t first = eightDigits(mantissa / 100000000) >> 8; // 7 digits: its first was a 0
    const std::uint64_t last = eightDigits(mantissa % 100000000);
    return {first | (last << 56), last >> 8};
}

// How many of the 15 digits are left without the trailing zeros (the first is no zero).
std::size_t significantDigits(const DigitBytes& d) {
    // The last digit is the 15th byte: zero digits at the end are zero bytes at the top.
    if (d.high != 0)
        return 15 - static_cast<std::size_t>(std::countl_zero(d.high) - 8) / 8;
    return 8 - static_cast<std::size_t>(std::countl_zero(d.low)) / 8;
}

std::u16string nonFinite(double value) {
    if (std::isnan(value))
        return u"NAN";
    return value < 0 ? u"-INF" : u"INF";
}

} // namespace

bool TryReadNumber(std::u16string_view text, long double& value) {
    // Short mantissas with small exponents are exact in extended precision, and so is the power
    // of ten; one multiplication or division then rounds exactly as strtold would. The digits are
    // gathered for that while the text is checked.
    constexpr std::size_t kExactDigits = 19;
    constexpr int kExactPower = 27;
    std::uint64_t mantissa = 0;
    std::size_t significant = 0;
    const std::size_t n = text.size();
    // A run of digits from i: zeros before the first significant digit are skipped, the first
    // kExactDigits significant ones make the mantissa, and all are counted.
    const auto takeDigits = [&](std::size_t& i) {
        if (significant == 0)
            while (i < n && text[i] == u'0')
                ++i;
        for (; i < n; ++i) {
            const unsigned digit = static_cast<unsigned>(text[i]) - u'0';
            if (digit > 9)
                break;
            if (significant < kExactDigits)
                mantissa = mantissa * 10 + digit;
            ++significant;
        }
    };

    std::size_t i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const std::size_t intStart = i;
    takeDigits(i);
    const std::size_t intEnd = i;
    std::size_t fracStart = i, fracEnd = i;
    if (i < n && text[i] == u'.') {
        fracStart = ++i;
        takeDigits(i);
        fracEnd = i;
    } else if (intStart == intEnd) {
        return false; // neither a digit nor the point before the exponent
    }
    int exponent = 0;
    if (i < n && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            negativeExponent = text[i] == u'-';
            ++i;
        }
        while (i < n && isDigit(text[i])) {
            // Digits are taken while the exponent read so far is below 500; one more after that
            // makes the text invalid.
            if (exponent >= 500)
                return false;
            exponent = exponent * 10 + (text[i] - u'0');
            ++i;
        }
        if (negativeExponent)
            exponent = -exponent;
    }
    while (i < n && text[i] == u' ')
        ++i;
    if (i != n)
        return false;

    const long scale = static_cast<long>(exponent) - static_cast<long>(fracEnd - fracStart);
    if (significant <= kExactDigits && scale >= -kExactPower && scale <= kExactPower) {
        static const auto powers = [] {
            std::array<long double, kExactPower + 1> p{};
            p[0] = 1.0L;
            for (std::size_t k = 1; k < p.size(); ++k)
                p[k] = p[k - 1] * 10.0L;
            return p;
        }();
        long double v = static_cast<long double>(mantissa);
        if (scale > 0)
            v *= powers[static_cast<std::size_t>(scale)];
        else if (scale < 0)
            v /= powers[static_cast<std::size_t>(-scale)];
        value = negative ? -v : v;
        return true;
    }

    std::string clean;
    clean.reserve(n + 8);
    clean += negative ? "-0" : "0"; // a leading zero keeps "." and ".5" readable
    for (std::size_t k = intStart; k < intEnd; ++k)
        clean += static_cast<char>(text[k]);
    clean += '.';
    for (std::size_t k = fracStart; k < fracEnd; ++k)
        clean += static_cast<char>(text[k]);
    if (exponent != 0)
        clean += 'e' + std::to_string(exponent);
    char* end = nullptr;
    const long double v = strtold_l(clean.c_str(), &end, cLocale());
    if (end != clean.c_str() + clean.size() || std::isinf(v))
        return false; // beyond the extended range
    // An underflowing value reads as zero: below the smallest normal extended value there is no
    // subnormal in between, so "1/3E-4940" is a division by zero rather than an overflow and
    // "1E-4940*1E4932" is 0 rather than a rounding remnant of a subnormal.
    value = std::fabs(v) < LDBL_MIN ? std::copysign(0.0L, v) : v;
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
    GeneralText text;
    FormatGeneral(value, text);
    return std::u16string(text.view());
}

void FormatGeneral(double value, GeneralText& text) {
    if (value == 0) {
        text.assign(u"0");
        return;
    }
    if (!std::isfinite(value)) {
        text.assign(nonFinite(value));
        return;
    }
    std::uint64_t m = 0;
    std::size_t k = 0;
    // Beyond a few decimals the shortest text is found as fast as the search goes on, and a
    // value that is no short decimal (a sine, a third) would go through every power of ten.
    constexpr std::size_t kSearchedDecimals = 6;
    if (shortDecimal(std::fabs(value), m, k, kSearchedDecimals)) {
        text.size = fixedText(value < 0, m, k, text.chars.data());
        return;
    }
    DigitBytes digits;
    std::uint64_t mantissa = 0;
    int exponent = 0;
    if (scaledMantissa(value, mantissa, exponent)) {
        digits = mantissaDigits(mantissa);
    } else {
        const Digits d = fifteenDigits(value);
        for (std::size_t i = 0; i < d.digits.size(); ++i)
            (i < 8 ? digits.low : digits.high) |= std::uint64_t(d.digits[i] - '0') << (8 * (i % 8));
        exponent = d.exponent;
    }
    // The 15 digits with their trailing zeros; `count` of them are written where a point or an
    // exponent follows them.
    const std::size_t count = significantDigits(digits);
    const int e = exponent + 1; // magnitude = 0.d1d2... x 10^e
    char16_t* const out = text.chars.data();
    std::size_t at = 0;
    if (value < 0)
        out[at++] = u'-';
    if (e > 15 || e < -3) {
        std::array<char16_t, 16> chars{};
        digits.write(chars.data());
        out[at++] = chars[0];
        if (count > 1) {
            out[at++] = u'.';
            for (std::size_t i = 1; i < count; ++i)
                out[at++] = chars[i];
        }
        out[at++] = u'E';
        int x = e - 1;
        if (x < 0) {
            out[at++] = u'-';
            x = -x;
        }
        std::array<char, 8> exponentText{};
        const auto res = std::to_chars(exponentText.data(), exponentText.data() + exponentText.size(), x);
        for (const char* c = exponentText.data(); c != res.ptr; ++c)
            out[at++] = static_cast<char16_t>(*c);
    } else if (e >= 1) {
        // The whole part is the first e digits (zeros past `count`), then the point and the rest.
        const auto whole = static_cast<std::size_t>(e);
        digits.write(out + at);
        at += whole;
        if (count > whole) {
            out[at++] = u'.';
            digits.from(whole).write(out + at);
            at += count - whole;
        }
    } else {
        std::memcpy(out + at, u"0.000", 5 * sizeof(char16_t));
        at += 2 + static_cast<std::size_t>(-e);
        digits.write(out + at);
        at += count;
    }
    text.size = at;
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
            out.append(1, '.').append(static_cast<std::size_t>(decimals), '0');
        return ascii(out);
    }
    // A short decimal with no more decimals than shown, and no more than 15 digits in all, shows
    // as itself: the rounding at the last decimal cannot reach the binary error below it.
    std::uint64_t m = 0;
    std::size_t k = 0;
    if (decimals <= 15 && std::fabs(value) < kPowersOfTen[static_cast<std::size_t>(15 - decimals)] &&
        shortDecimal(std::fabs(value), m, k) && k <= static_cast<std::size_t>(decimals)) {
        // At most a sign, 15 digits and the point.
        std::array<char16_t, 24> fixed{};
        return std::u16string(fixed.data(),
                              fixedText(value < 0, m, k, fixed.data(), static_cast<std::size_t>(decimals)));
    }
    Digits d = eighteenDigits(value);
    if (d.exponent >= 18) {
        dropTrailingZeros(d.digits);
        const int padTo = (decimals == 3 || decimals == 4) ? decimals : 0;
        std::string text = exponentForm(d.digits, d.exponent, padTo);
        if (value < 0)
            text.insert(text.begin(), '-');
        return ascii(text);
    }
    // Digit i (0-based) stands for 10^(exponent - i); the last decimal shown is 10^-decimals.
    roundDigits(d, d.exponent + decimals + 1);
    const bool zero = d.digits.find_first_not_of('0') == std::string::npos;
    // Lay the digits out on a fixed grid from 10^max(exponent,0) down to 10^-decimals.
    const int top = std::max(d.exponent, 0);
    std::string grid;
    for (int place = top; place >= -decimals; --place) {
        const int at = d.exponent - place;
        grid += (at >= 0 && at < static_cast<int>(d.digits.size())) ? d.digits[static_cast<std::size_t>(at)] : '0';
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
