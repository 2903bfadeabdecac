/*
 * Pins down how text is read into numbers and how numbers are written as text. Literal tables fix
 * the accepted forms, the wording of errors and the rounding at chosen edges. Seeded random tests
 * then compare the two formatters with slow reference versions that start from printf's 18
 * significant digits. The helpers u16 and u8 convert between the char strings of the tables and
 * the UTF-16 text of the tested functions. Reading is checked in long double and formatting in
 * double, so expected values have to be written in the matching type.
 */
#include "eval/numbertext.h"
#include "eval/errors.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <random>
#include <cfloat>
#include <cmath>
#include <limits>

using namespace eval;
using evaltest::u16;
using evaltest::u8;

namespace {

struct ReadRow {
    const char* name;
    const char* text;
    // Long double because rows such as 1e500L and 1e-499L lie outside the range of double, where
    // they would turn into infinity or zero.
    long double value;
};

TEST(NumberTextRead, AcceptedForms) {
    const ReadRow rows[] = {
        {"plain", "7", 7},
        {"spaces around", "  7  ", 7},
        {"sign minus", "-2.5", -2.5L},
        {"sign plus", "+3", 3},
        {"lone point is zero", ".", 0},
        {"point first", ".5", 0.5L},
        {"point last", "5.", 5},
        {"exponent", "2E3", 2000},
        {"lower e", "2e3", 2000},
        {"exponent sign", "2.5E-3", 0.0025L},
        {"exponent plus", "1E+3", 1000},
        {"E without digits is exponent 0", "1E", 1},
        {"E500 is read (extended range)", "1E500", 1e500L},
        {"leading zeros in exponent", "1E0500", 1e500L},
        {"tiny stays extended", "1E-499", 1e-499L},
    };
    for (const ReadRow& r : rows) {
        SCOPED_TRACE(r.name);
        // The comparison is exact, with no tolerance: a result one unit off in the last bit of the
        // mantissa fails.
        EXPECT_EQ(ReadNumber(u16(r.text)), r.value);
    }
}

TEST(NumberTextRead, RejectedFormsNameTheWholeText) {
    // Only spaces may surround a number, so a tab on either side is refused. A large negative
    // exponent is refused as well: 1E-5000 throws, while 1E-4960 in the underflow test reads as
    // zero.
    const char* rows[] = {"", " ", "-", "E5", "1.2.3", "1,000", "\t1", "1\t", "INF", "NAN", "0x10", "1E5000",
                          "1 2", "１", "--1", "1e5e", "99E4999", "1E-5000"};
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        try {
            ReadNumber(u16(text));
            // Reached only when ReadNumber returns, so a text that is accepted by mistake cannot
            // pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const ConversionError& e) {
            // The message quotes the input untrimmed: for the single space it starts with "' '",
            // and for the empty text with "''".
            EXPECT_EQ(u8(e.text()), std::string("'") + text + "' is not a valid floating point value");
        }
    }
}

// The smallest normal extended value is about 3.3621031431120935063E-4932; below it a text reads
// as zero with its sign, never as a subnormal.
TEST(NumberTextRead, UnderflowReadsAsZero) {
    const ReadRow rows[] = {
        {"smallest normal", "3.3621031431120935063E-4932", LDBL_MIN},
        {"smallest normal, negative", "-3.3621031431120935063E-4932", -LDBL_MIN},
        {"just above the smallest normal", "3.3621031431120936E-4932", 3.3621031431120936E-4932L},
        {"just above, negative", "-3.3621031431120936E-4932", -3.3621031431120936E-4932L},
        {"just below the smallest normal", "3.3621031431120935E-4932", 0},
        {"just below, negative", "-3.3621031431120935E-4932", 0},
        {"subnormal range", "3.3E-4932", 0},
        {"far below", "1E-4940", 0},
        {"below the smallest subnormal", "1E-4960", 0},
    };
    for (const ReadRow& r : rows) {
        SCOPED_TRACE(r.name);
        const long double v = ReadNumber(u16(r.text));
        EXPECT_EQ(v, r.value);
        // Needed beside the equality above, because -0 and 0 compare equal; the sign bit is what
        // shows that a negative text underflowed to a negative zero.
        EXPECT_EQ(std::signbit(v), r.text[0] == '-');
    }
    // Shows that the value just above the limit keeps its own bits and is not pulled down to
    // LDBL_MIN.
    EXPECT_GT(ReadNumber(u"3.3621031431120936E-4932"), LDBL_MIN);
}

TEST(NumberTextRead, IsExtendedPrecision) {
    // 0.1 in extended differs from 0.1 in double: operands keep their 64-bit mantissa.
    EXPECT_NE(ReadNumber(u"0.1"), static_cast<long double>(0.1));
    // The inequality above would hold for many wrong results; this pins the one right value.
    EXPECT_EQ(ReadNumber(u"0.1"), 0.1L);
}

TEST(NumberTextInteger, Forms) {
    // Leading spaces are skipped, but "5 " below is refused. Each of $, x, X, 0x and 0X starts a
    // hexadecimal number, and the sign stands before the prefix, so -$10 is -16.
    const struct {
        const char* text;
        // The lowest value is written as -2147483647 - 1 because 2147483648 by itself does not fit
        // a 32-bit int literal.
        std::int32_t value;
    } rows[] = {{"5", 5},       {"  -12", -12},        {"+7", 7},        {"$1F", 31},
                {"x10", 16},    {"X10", 16},           {"0x5", 5},       {"0X1a", 26},
                {"-$10", -16},  {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ReadInteger(u16(r.text)), r.value);
    }
    // Hexadecimal input does not wrap into the negative range: $80000000 is 2147483648, one above
    // the maximum, and fails like its decimal form. A prefix without digits fails too.
    for (const char* bad : {"", "2.5", "2147483648", "-2147483649", "5 ", "abc", "0x", "$", "1e3", "$80000000"}) {
        SCOPED_TRACE(bad);
        try {
            ReadInteger(u16(bad));
            ADD_FAILURE() << "read";
        } catch (const ConversionError& e) {
            // The integer message puts two single quotes on each side of the text, where the
            // floating point message has one.
            EXPECT_EQ(u8(e.text()), std::string("''") + bad + "'' is not a valid integer value");
        }
    }
}

struct GeneralRow {
    const char* name;
    double value;
    const char* text;
};

TEST(NumberTextGeneral, FifteenDigits) {
    // Rounding to 15 digits comes before trailing zeros are dropped and before the form is chosen.
    // The root of two rounds to 1.41421356237310 and shows as 1.4142135623731; 9999999999999999
    // rounds up to 1E16. Fixed notation runs from 0.0001 to 999999999999999, and values outside it
    // take an exponent.
    const GeneralRow rows[] = {
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "0"},
        {"integer", 100, "100"},
        {"fraction", 123.456, "123.456"},
        {"third", 1.0 / 3, "0.333333333333333"},
        {"two thirds rounds up", 2.0 / 3, "0.666666666666667"},
        {"half", 0.5, "0.5"},
        {"smallest fixed", 0.0001, "0.0001"},
        {"below fixed", 0.00001, "1E-5"},
        {"small exponent form", 1.5e-10, "1.5E-10"},
        {"largest fixed", 999999999999999.0, "999999999999999"},
        {"ten to fifteen", 1e15, "1E15"},
        {"rounded into exponent", 9999999999999999.0, "1E16"},
        {"long exponent form", 1234567890123456.0, "1.23456789012346E15"},
        {"twenty factorial", 2432902008176640000.0, "2.43290200817664E18"},
        {"negative", -0.988031624092862, "-0.988031624092862"},
        {"sqrt two", 1.4142135623730951, "1.4142135623731"},
        {"fifteen whole digits", 314159265358979.3, "314159265358979"},
        {"fourteen whole digits", 1e14 / 3, "33333333333333.3"},
        {"three zeros after the point", 1.0 / 3000, "0.000333333333333333"},
        {"negative below fixed", -2.0 / 30000, "-6.66666666666667E-5"},
        {"long way to few digits", 1.2300000000000004, "1.23"},
        {"long way to a whole number with zeros", 1e14 + 0.3, "100000000000000"},
        {"tie rounds away from zero, not to even", 1234567890123465.0, "1.23456789012347E15"},
        {"rounding up to next power", 0.99999999999999994, "1"},
        {"max double", 1.7976931348623157e308, "1.79769313486232E308"},
        {"subnormal", 5e-324, "4.94065645841247E-324"},
        {"infinity", HUGE_VAL, "INF"},
        {"negative infinity", -HUGE_VAL, "-INF"},
        {"nan", std::numeric_limits<double>::quiet_NaN(), "NAN"},
    };
    for (const GeneralRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(u8(FormatGeneral(r.value)), r.text);
    }
}

struct DisplayRow {
    const char* name;
    double value;
    int decimals;
    const char* text;
};

TEST(NumberTextDisplay, Decimals) {
    // At most 18 significant digits are real and the places after them are zeros:
    // 123456789.123456789 with 12 decimals has 9 digits before the point, so 9 decimals are real
    // and 3 are filled. More than 18 decimals falls back to 2. From 1e18 up the exponent form is
    // used, and there the decimals matter only for 3 and 4, which set the width of the exponent.
    const DisplayRow rows[] = {
        {"half up", 2.5, 0, "3"},
        {"half away from zero", -2.5, 0, "-3"},
        {"binary tie rounds away", 0.125, 2, "0.13"},
        {"negative rounds to zero has no sign", -0.001, 2, "0.00"},
        {"two decimals", 19.2619683759071, 2, "19.26"},
        {"zero", 0.0, 2, "0.00"},
        {"zero no decimals", 0.0, 0, "0"},
        {"integer", 6, 0, "6"},
        {"carry into integer", 9.996, 2, "10.00"},
        {"carry from below one", 0.5, 0, "1"},
        {"small rounds to zero", 0.04, 0, "0"},
        {"ten decimals", 1.0 / 3, 10, "0.3333333333"},
        {"eighteen significant digits then zeros", 0.1, 18, "0.100000000000000006"},
        {"beyond 18 digits shows zeros", 123456789.123456789, 12, "123456789.123456791000"},
        {"above 18 decimals shows 2", 1.0 / 3, 19, "0.33"},
        {"large fixed", 123456789012345678.0, 2, "123456789012345680.00"},
        {"ten to eighteen is exponent", 1e18, 2, "1E18"},
        {"exponent padded for 3", 1e20, 3, "1E020"},
        {"exponent padded for 4", 1e20, 4, "1E0020"},
        {"exponent not padded for 5", 1e20, 5, "1E20"},
        {"exponent 18 digits", 2432902008176640000.0 * 1.5, 2, "3.64935301226496E18"},
        {"negative exponent form", -1e20, 2, "-1E20"},
        {"eighteen digits at the edge of their rounding", 1.0000017e22, 2, "1.0000016999999999E22"},
        {"the same, exponent padded", -1.0000017e22, 3, "-1.0000016999999999E022"},
    };
    for (const DisplayRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(u8(FormatDisplay(r.value, r.decimals)), r.text);
    }
}

TEST(NumberTextDisplay, NegativeDecimalsIsFormatError) {
    try {
        FormatDisplay(1, -3);
        ADD_FAILURE() << "formatted";
    } catch (const FormatError& e) {
        // The quoted format ends at the minus sign, so the 3 of the argument does not appear in
        // the message.
        EXPECT_EQ(u8(e.text()), "Format '%.-' invalid or incompatible with argument");
    }
}

// Run by CTest a second time under de_DE.UTF-8; setlocale makes it bite inside this process.
TEST(LocaleIndependence, CommaLocaleChangesNothing) {
    const char* old = std::setlocale(LC_ALL, "");
    EXPECT_EQ(ReadNumber(u"2.5"), 2.5L);
    // Under a decimal comma the C library's strtold would take this whole text as two and a half
    // and would stop at the point in "2.5"; ReadNumber has to do neither.
    EXPECT_THROW(ReadNumber(u"2,5"), ConversionError);
    EXPECT_EQ(u8(FormatGeneral(2.5)), "2.5");
    EXPECT_EQ(u8(FormatDisplay(1234.5, 2)), "1234.50");
    std::setlocale(LC_ALL, old ? old : "C");
}

} // namespace

namespace {

// Reading takes a shortcut for short mantissas; it must round exactly as the C library does.
TEST(NumberTextRead, AgreesWithStrtold) {
    // The rows sit around the limits of a 64-bit mantissa. They have 18, 19 and 20 digits, and
    // powers of ten on both sides of 10^27, the last one that is exact there: 5^27 is below 2^64
    // and 5^28 is above it.
    const char* rows[] = {"0.1", "0.3", "1.7976931348623157E308", "123456789012345678", "1234567890123456789",
                          "12345678901234567890", "9.999999999999999999", "1E27", "1E28", "1E-27", "1E-28",
                          "0.000000000000000000000000001", "3.14159265358979", "2.43290200817664E18",
                          "4.94065645841247E-324", "-0", "7E-10", "0.1E1", "100000000000000000000E-20"};
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ReadNumber(u16(text)), strtold(text, nullptr));
    }
}

} // namespace

namespace {

// Digits of the general form computed the long way: 18 significant digits from printf, then
// rounded half away from zero at the 15th.
std::string referenceDigits(double v, int& exponent) {
    char buf[64];
    // One digit before the point and 17 after it make the 18 digits. The sign is dropped here, so
    // callers have to check it themselves.
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
    std::string digits;
    const char* p = buf;
    // Stops with p on the 'e', so that atoi can read the signed exponent right after it. Only a
    // point is skipped, so the decimal sign of the current locale has to be a point.
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    exponent = std::atoi(p + 1);
    // The 16th digit decides alone, since an exact half also goes up. For 2.0 / 3 the digits are
    // sixteen 6s, then 3 and 0, so the 16th is 6 and the 15th becomes 7.
    const bool up = digits[15] >= '5';
    digits.resize(15);
    if (up) {
        int i = 14;
        while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
            digits[static_cast<std::size_t>(i--)] = '0';
        // All fifteen digits were 9 and are now 0. The leading 1 replaces one of the zeros, which
        // keeps the length at 15, and the exponent rises by one.
        if (i < 0) {
            digits.insert(digits.begin(), '1');
            digits.pop_back();
            ++exponent;
        } else {
            ++digits[static_cast<std::size_t>(i)];
        }
    }
    // The general form shows no trailing zeros, so they go here too, but one digit has to stay.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    return digits;
}

TEST(NumberTextGeneral, AgreesWithLongWayOnManyValues) {
    // The fixed seed makes a failing value come up again on the next run of the same build.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int i = 0; i < 200000; ++i) {
        double v;
        switch (i % 4) {
        case 0: { // any bit pattern
            // Copying the bits reaches subnormals and huge values that arithmetic on small numbers
            // would not produce. It also yields NaN and infinities, which the check after the
            // switch drops.
            std::uint64_t bits = rng();
            std::memcpy(&v, &bits, sizeof v);
            break;
        }
        case 1: // short decimals, the usual results
            v = std::round(unit(rng) * 1e6) / std::pow(10.0, static_cast<double>(rng() % 12));
            break;
        case 2: // quotients like 1/3
            // Adding 1 keeps the divisor from being zero and the numerator from giving a zero
            // result.
            v = static_cast<double>(rng() % 1000 + 1) / static_cast<double>(rng() % 997 + 1);
            break;
        default: { // a few ulps from half a unit of the 15th digit, where the 18-digit rounding decides
            // Builds one digit, a point, 14 random digits and a 5, so the 5 is the 16th
            // significant digit and the decimal lies exactly halfway between two 15-digit results.
            // The exponent runs from -300 to 299.
            std::string tie = std::to_string(rng() % 9 + 1) + ".";
            for (int d = 0; d < 14; ++d)
                tie += static_cast<char>('0' + rng() % 10);
            tie += "5e" + std::to_string(static_cast<int>(rng() % 600) - 300);
            v = std::strtod(tie.c_str(), nullptr);
            // Moves v by up to 12 neighbouring doubles, upward for a positive count and toward
            // zero for a negative one, to land on both sides of the tie.
            for (int steps = static_cast<int>(rng() % 25) - 12; steps != 0; steps += steps > 0 ? -1 : 1)
                v = std::nextafter(v, steps > 0 ? HUGE_VAL : 0.0);
            break;
        }
        }
        // Infinities and NaN have no digits to compare, and a zero would lose its only digit when
        // leading zeros are stripped below.
        if (!std::isfinite(v) || v == 0)
            continue;
        int exponent = 0;
        const std::string digits = referenceDigits(v, exponent);
        const std::string text = u8(FormatGeneral(v));
        // Compare the digits and the exponent by reading the text back as a decimal.
        std::string got;
        for (char c : text) {
            if (c == 'E')
                break;
            if (c >= '0' && c <= '9')
                got += c;
        }
        // Brings fixed and exponent notation to the same bare digits: 0.00012 and 1200 both become
        // 12.
        got.erase(0, got.find_first_not_of('0'));
        while (got.size() > 1 && got.back() == '0')
            got.pop_back();
        ASSERT_EQ(got, digits) << text;
        // Checks what the digit comparison threw away: the sign and the place of the point. Digits
        // 12 with exponent 3 become 1.2e3, which has to equal the text 1200. Near the largest
        // double both sides may read as infinity and still agree.
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), std::strtod((digits.substr(0, 1) + "." + digits.substr(1) + "e" +
                                                                    std::to_string(exponent)).c_str(),
                                                                   nullptr) * (v < 0 ? -1 : 1))
            << text;
    }
}

} // namespace

namespace {

// The display takes a shortcut for short decimals; it must agree with the full 18-digit rounding,
// which the test spells out with printf's exact digits.
std::string referenceDisplay(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17e", std::fabs(v));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p != '.')
            digits += *p;
    const int exponent = std::atoi(p + 1);
    // Value = 0.digits x 10^(exponent + 1); keep the digits down to 10^-decimals, half away from zero.
    const int keep = exponent + decimals + 1;
    std::string kept;
    int carryExponent = exponent;
    if (keep < 0) {
        kept = "";
    } else {
        kept = digits.substr(0, static_cast<std::size_t>(std::min(keep, 18)));
        // With keep at 0 nothing is kept, but the first digit can still round up: 0.5 with no
        // decimals gives "1".
        if (keep < 18 && digits[static_cast<std::size_t>(keep)] >= '5') {
            int i = static_cast<int>(kept.size()) - 1;
            while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
                kept[static_cast<std::size_t>(i--)] = '0';
            // Unlike in referenceDigits, the number of digits grows: 9.996 with 2 decimals turns
            // 999 into 1000, and the raised exponent makes it 10.00.
            if (i < 0) {
                kept.insert(kept.begin(), '1');
                ++carryExponent;
            } else {
                ++kept[static_cast<std::size_t>(i)];
            }
        }
    }
    std::string grid;
    const int top = std::max(carryExponent, 0);
    // Writes one digit for each decimal place, from the highest (at least the units) down to
    // 10^-decimals. Places outside the kept digits get 0: 0.04 with 2 decimals keeps "4" and
    // becomes "004", then 0.04.
    for (int place = top; place >= -decimals; --place) {
        const int k = carryExponent - place;
        grid += (k >= 0 && k < static_cast<int>(kept.size())) ? kept[static_cast<std::size_t>(k)] : '0';
    }
    std::string out;
    // The sign depends on the rounded digits, not on v, so -0.001 with 2 decimals gives 0.00.
    if (v < 0 && grid.find_first_not_of('0') != std::string::npos)
        out += '-';
    out += grid.substr(0, static_cast<std::size_t>(top) + 1);
    if (decimals > 0)
        out += "." + grid.substr(static_cast<std::size_t>(top) + 1);
    return out;
}

TEST(NumberTextDisplay, AgreesWithFullRoundingOnManyValues) {
    std::mt19937_64 rng(99);
    for (int i = 0; i < 100000; ++i) {
        // Stays within 0 to 18, because above that the display falls back to 2 decimals, which
        // referenceDisplay does not imitate.
        const int decimals = static_cast<int>(rng() % 19);
        // The cast to a signed type has to come before the subtraction; in unsigned arithmetic a
        // small remainder would wrap to a huge value.
        double v = static_cast<double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) /
                   std::pow(10.0, static_cast<double>(rng() % 9));
        if (i % 4 == 0)
            v = static_cast<double>(rng() % 1000 + 1) / static_cast<double>(rng() % 997 + 1);
        // From 1e18 up the display uses the exponent form, which referenceDisplay cannot write.
        if (std::fabs(v) >= 1e18)
            continue;
        ASSERT_EQ(u8(FormatDisplay(v, decimals)), referenceDisplay(v, decimals)) << v << " with " << decimals;
    }
}

} // namespace
