// The quick argument reduction of the circular functions must land on the very double the
// library's sinl, cosl and tanl give, or step aside. Compared here on the arguments a step can
// meet: decimals as typed or written back, values hard against multiples of pi/2 (where the
// reduction cancels the most), and arbitrary extended values over the whole range it takes.
#include "eval/numbertext.h"
#include "eval/trig.h"
#include "extendedvalues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

using namespace eval;
using evaltest::argumentCount;
using evaltest::show;

namespace {

struct Function {
    const char* name;
    Circular f;
    bool reciprocal;
};

constexpr Function kFunctions[] = {
    {"sin", Circular::sine, false},   {"cos", Circular::cosine, false}, {"tan", Circular::tangent, false},
    {"cot", Circular::tangent, true}, {"sec", Circular::cosine, true},  {"csc", Circular::sine, true},
};

double library(long double x, const Function& fn) {
    const long double y = fn.f == Circular::sine ? sinl(x) : fn.f == Circular::cosine ? cosl(x) : tanl(x);
    return static_cast<double>(fn.reciprocal ? 1.0L / y : y);
}

// Compares every function at x; returns how many gave a quick value.
int compareAt(long double x) {
    int quick = 0;
    for (const Function& fn : kFunctions) {
        const std::optional<long double> v = QuickCircular(x, fn.f, fn.reciprocal);
        if (!v)
            continue;
        ++quick;
        const double expected = library(x, fn);
        const double got = static_cast<double>(*v);
        if (got != expected || std::signbit(got) != std::signbit(expected))
            ADD_FAILURE() << fn.name << " at " << show(x) << ": quick " << show(got) << ", library " << show(expected);
    }
    return quick;
}

TEST(QuickCircular, TakesOnlyItsRange) {
    const long double outside[] = {0.0L, 0x1p-31L, -1e-4000L, 0x1p28L + 1, -1e12L, INFINITY, NAN};
    for (const long double x : outside)
        for (const Function& fn : kFunctions)
            EXPECT_FALSE(QuickCircular(x, fn.f, fn.reciprocal)) << fn.name << " at " << show(x);
    // The arguments people type are taken (unless a double boundary lies too near, which is
    // not the case for these).
    EXPECT_TRUE(QuickCircular(30.0L, Circular::sine, false));
    EXPECT_TRUE(QuickCircular(0.5L, Circular::cosine, true));
    EXPECT_TRUE(QuickCircular(-0.785L, Circular::tangent, false));
    EXPECT_TRUE(QuickCircular(-1.5L, Circular::tangent, true));
    EXPECT_TRUE(QuickCircular(0x1p28L, Circular::cosine, false));
}

TEST(QuickCircular, SameDoubleOnDecimals) {
    std::mt19937_64 rng(20261217);
    std::uniform_int_distribution<int> digits(1, 19);
    std::uniform_int_distribution<int> integerDigits(0, 8);
    std::uniform_int_distribution<int> digit(0, 9);
    const long count = argumentCount(100000);
    long quick = 0;
    for (long n = 0; n < count; ++n) {
        // A decimal of up to 19 significant digits with up to 8 before the point, as typed or
        // written back by an earlier step, read the way a step reads it.
        std::u16string text = rng() % 2 ? u"-" : u"";
        const int total = digits(rng);
        const int before = std::min(integerDigits(rng), total);
        for (int i = 0; i < total; ++i) {
            if (i == before)
                text += i == 0 ? u"0." : u".";
            text += static_cast<char16_t>(u'0' + digit(rng));
        }
        long double x = 0;
        ASSERT_TRUE(TryReadNumber(text, x));
        quick += compareAt(x);
    }
    // Most of them take the quick way, or it would be no quicker.
    EXPECT_GT(quick, count * 3);
}

TEST(QuickCircular, SameDoubleNearMultiplesOfHalfPi) {
    constexpr long double kHalfPi = 1.570796326794896619231321691639751442L;
    std::mt19937_64 rng(4932);
    std::uniform_int_distribution<long> multiple(1, 1L << 28);
    std::uniform_int_distribution<int> nearness(1, 40);
    const long count = argumentCount(100000) / 4;
    for (long n = 0; n < count; ++n) {
        // k pi/2 itself (the extended value nearest to it is within 2^-36 of it for these k),
        // then moved away by 2^-j, so that every size of remainder around the cut-off occurs.
        const long k = n < 64 ? n + 1 : multiple(rng);
        const long double base = static_cast<long double>(k) * kHalfPi;
        const long double away = std::ldexp(1.0L, -nearness(rng)) * (rng() % 2 ? 1 : -1);
        for (const long double x : {base, base + away, -(base - away), std::nextafter(base, 0.0L)})
            compareAt(x);
    }
}

TEST(QuickCircular, SameDoubleOnArbitraryExtendedValues) {
    std::mt19937_64 rng(1989);
    std::uniform_real_distribution<double> exponent(-3.0, 28.0);
    const long count = argumentCount(100000);
    for (long n = 0; n < count; ++n) {
        // A random 64-bit significand at a random scale in the range.
        const long double scale = std::exp2(static_cast<long double>(exponent(rng)));
        const long double x = scale * (1.0L + static_cast<long double>(rng() >> 1) * 0x1p-63L);
        compareAt(rng() % 2 ? x : -x);
    }
}

} // namespace
