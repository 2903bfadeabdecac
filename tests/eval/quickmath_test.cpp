// The quick arctangent and logarithm must land on the very double the library's atan2l, atanl
// and logl give, or step aside. Compared here on the arguments a step meets (decimals as typed
// or written back, and the square roots that arcsin and arccos pass on), on the places where
// the reductions change their table entry or their octant, and on arbitrary extended values
// over the whole range taken; then every function of a step against the library formulas it
// replaces.
#include "eval/evaluator.h"
#include "eval/quickmath.h"
#include "extendedvalues.h"

#include <gtest/gtest.h>

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

using namespace eval;
using evaltest::argumentCount;
using evaltest::show;
using enum eval::OperationCode;

namespace {

bool sameDouble(double a, double b) {
    return a == b && std::signbit(a) == std::signbit(b);
}

// A random 64-bit significand times 2^scale.
long double randomExtended(std::mt19937_64& rng, int scale) {
    return std::ldexp(1.0L + static_cast<long double>(rng() >> 1) * 0x1p-63L, scale);
}

// Compares the quick angle of (x, y) with atan2l's; true when it gave one.
bool compareAngle(long double y, long double x) {
    long double angle = 0;
    if (!CloseArcTangent(y, x, angle))
        return false;
    const double library = static_cast<double>(atan2l(y, x));
    // Within a few units of the 64th bit of the library's value, whether or not a tie is near.
    EXPECT_LE(std::fabs(angle - atan2l(y, x)), std::ldexp(std::fabs(angle), -60))
        << "y " << show(y) << ", x " << show(x);
    if (!ClearOfDoubleTie(angle))
        return false;
    if (!sameDouble(static_cast<double>(angle), library))
        ADD_FAILURE() << "y " << show(y) << ", x " << show(x) << ": quick " << show(angle) << ", library "
                      << show(atan2l(y, x));
    return true;
}

bool compareLog(long double x) {
    long double value = 0;
    if (!CloseNaturalLog(x, value))
        return false;
    EXPECT_LE(std::fabs(value - logl(x)), std::ldexp(std::fabs(value), -60)) << show(x);
    if (!ClearOfDoubleTie(value))
        return false;
    if (!sameDouble(static_cast<double>(value), static_cast<double>(logl(x))))
        ADD_FAILURE() << show(x) << ": quick " << show(value) << ", library " << show(logl(x));
    return true;
}

TEST(ClearOfDoubleTie, TheElevenBitsBelowADouble) {
    // 1 + j * 2^-63: j counts the units below the double 1's last bit, 1024 of them are half of it.
    const auto units = [](int j) { return 1.0L + static_cast<long double>(j) * 0x1p-63L; };
    EXPECT_TRUE(ClearOfDoubleTie(units(0)));
    EXPECT_TRUE(ClearOfDoubleTie(units(991)));
    EXPECT_FALSE(ClearOfDoubleTie(units(992)));
    EXPECT_FALSE(ClearOfDoubleTie(units(1024)));
    EXPECT_FALSE(ClearOfDoubleTie(units(1056)));
    EXPECT_TRUE(ClearOfDoubleTie(units(1057)));
    EXPECT_TRUE(ClearOfDoubleTie(units(2047)));
    EXPECT_FALSE(ClearOfDoubleTie(-units(1000)));
}

TEST(CloseArcTangent, TakesOnlyItsRange) {
    long double angle = 0;
    const long double pairs[][2] = {
        {0.0L, 1.0L},     {1.0L, 0.0L},     {0.0L, 0.0L},         {0x1p-31L, 1.0L},      {1.0L, -0x1p-31L},
        {INFINITY, 1.0L}, {1.0L, INFINITY}, {INFINITY, INFINITY}, {NAN, 1.0L},           {1.0L, NAN},
        {1e-4000L, 1.0L}, {1.0L, 1e4000L},  {1e4000L, 1e4000L},   {1e-4000L, -1e-4000L},
    };
    for (const auto& p : pairs)
        EXPECT_FALSE(CloseArcTangent(p[0], p[1], angle)) << "y " << show(p[0]) << ", x " << show(p[1]);
    for (const auto& p :
         {std::pair{1.0L, 1.0L}, {-0.5L, 0.8L}, {0x1p-30L, 1.0L}, {3.0L, -4.0L}, {1e-290L, 2e-290L}})
        EXPECT_TRUE(CloseArcTangent(p.first, p.second, angle)) << show(p.first) << ", " << show(p.second);
}

TEST(CloseArcTangent, SameDoubleAsTheLibraryForArcsinAndArccos) {
    std::mt19937_64 rng(20261218);
    std::uniform_int_distribution<int> digits(1, 18);
    const long count = argumentCount(100000);
    long quick = 0;
    for (long n = 0; n < count; ++n) {
        // A decimal in (-1, 1) of up to 18 digits, as typed or as written back, then also one
        // over a decimal above 1 (arcsec and arccsc), with the square roots the steps take.
        long double x = 0;
        const int d = digits(rng);
        x = static_cast<long double>(rng() % static_cast<std::uint64_t>(std::pow(10.0L, d))) /
            std::pow(10.0L, d);
        if (rng() % 2)
            x = -x;
        if (n % 3 == 2)
            x = 1.0L / (1.0L + static_cast<long double>(rng() % 100000) / 1000.0L);
        quick += compareAngle(x, sqrtl(1.0L - x * x));
        quick += compareAngle(sqrtl((1.0L + x) * (1.0L - x)), x);
    }
    // Most of them take the quick way, or it would be no quicker.
    EXPECT_GT(quick, count * 3 / 2);
}

TEST(CloseArcTangent, SameDoubleAtTableEdgesOctantsAndQuadrants) {
    std::mt19937_64 rng(64);
    const long count = argumentCount(100000) / 4;
    for (long n = 0; n < count; ++n) {
        // t = y/x next to each k/64 and to the halfway points between them, where the table entry
        // changes and u is at its largest; then the same point in the other octant and quadrants.
        const long double t =
            (static_cast<long double>(n % 129) / 128.0L) +
            std::ldexp(static_cast<long double>(static_cast<std::int64_t>(rng() % 2001) - 1000), -70);
        const long double x = randomExtended(rng, static_cast<int>(rng() % 40) - 20);
        const long double y = t * x;
        for (const auto& p : {std::pair{y, x}, {x, y}, {-y, x}, {y, -x}, {-x, -y}})
            compareAngle(p.first, p.second);
    }
}

TEST(CloseArcTangent, SameDoubleOnArbitraryExtendedValues) {
    std::mt19937_64 rng(1997);
    const long count = argumentCount(100000);
    for (long n = 0; n < count; ++n) {
        const long double y = randomExtended(rng, static_cast<int>(rng() % 64) - 32) * (rng() % 2 ? 1 : -1);
        const long double x = randomExtended(rng, static_cast<int>(rng() % 64) - 32) * (rng() % 2 ? 1 : -1);
        compareAngle(y, x);
        compareAngle(y, 1.0L); // atanl
    }
}

TEST(CloseNaturalLog, TakesOnlyItsRange) {
    long double value = 0;
    for (const long double x : {0.0L, -0.0L, -1.0L, 0x1p-1023L, 0x1p1022L, 1e-4000L, 1e4000L, LDBL_MIN / 2,
                                static_cast<long double>(INFINITY), static_cast<long double>(NAN)})
        EXPECT_FALSE(CloseNaturalLog(x, value)) << show(x);
    for (const long double x : {1.0L, 0x1p-1022L, 0x1.fffffffffffffffep1021L, 1.5L, 0.75L})
        EXPECT_TRUE(CloseNaturalLog(x, value)) << show(x);
    ASSERT_TRUE(CloseNaturalLog(1.0L, value));
    EXPECT_EQ(value, 0.0L);
    EXPECT_FALSE(std::signbit(value));
}

TEST(CloseNaturalLog, SameDoubleAsTheLibrary) {
    std::mt19937_64 rng(2718);
    const long count = argumentCount(100000);
    long quick = 0;
    for (long n = 0; n < count; ++n) {
        // Decimals as typed, values within a hair of 1 on both sides (where the logarithm is
        // tiny), next to the cuts between table entries and at 1.5 times a power of two (where
        // the reduction halves), and arbitrary values over the whole range.
        const long double decimal = static_cast<long double>(rng() % 100000000 + 1) / 1000.0L;
        const long double nearOne =
            1.0L + std::ldexp(static_cast<long double>(static_cast<std::int64_t>(rng() >> 1) -
                                                       (std::int64_t{1} << 62)),
                              -62 - static_cast<int>(rng() % 60));
        const int edge = static_cast<int>(rng() % 193);
        const long double cut = std::ldexp(
            (static_cast<long double>(edge) + 0.5L) / 128.0L +
                std::ldexp(static_cast<long double>(static_cast<std::int64_t>(rng() % 2001) - 1000), -72),
            static_cast<int>(rng() % 200) - 100);
        const long double arbitrary = randomExtended(rng, static_cast<int>(rng() % 2040) - 1020);
        for (const long double x : {decimal, nearOne, cut, arbitrary})
            quick += compareLog(x);
    }
    EXPECT_GT(quick, count * 3);
}

// The functions of a step against the library formulas the quick ones stand in for.
double libraryFunction(OperationCode code, long double x) {
    const auto arcSin = [](long double v) { return atan2l(v, sqrtl(1.0L - v * v)); };
    const auto arcCos = [](long double v) { return atan2l(sqrtl((1.0L + v) * (1.0L - v)), v); };
    switch (code) {
    case opLn:
        return static_cast<double>(logl(x));
    case opArcSin:
        return static_cast<double>(arcSin(x));
    case opArcCos:
        return static_cast<double>(arcCos(x));
    case opArcTan:
        return static_cast<double>(atanl(x));
    case opArcCot:
        return static_cast<double>(atanl(1.0L / x));
    case opArcSec:
        return static_cast<double>(arcCos(1.0L / x));
    case opArcCsc:
        return static_cast<double>(arcSin(1.0L / x));
    default:
        return NAN;
    }
}

TEST(FunctionValue, SameDoubleAsTheLibraryFormulas) {
    std::mt19937_64 rng(314);
    const long count = argumentCount(100000) / 4;
    for (long n = 0; n < count; ++n) {
        const long double small =
            static_cast<long double>(static_cast<std::int64_t>(rng() % 2000001) - 1000000) / 1000000.0L;
        const long double large =
            (1.0L + static_cast<long double>(rng() % 10000000) / 10000.0L) * (rng() % 2 ? 1 : -1);
        for (const OperationCode code : {opArcSin, opArcCos, opArcTan})
            EXPECT_TRUE(sameDouble(FunctionValue(code, small), libraryFunction(code, small)))
                << static_cast<int>(code) << " at " << show(small);
        for (const OperationCode code : {opArcTan, opArcCot, opArcSec, opArcCsc})
            EXPECT_TRUE(sameDouble(FunctionValue(code, large), libraryFunction(code, large)))
                << static_cast<int>(code) << " at " << show(large);
        const long double positive = std::fabs(large) * std::pow(10.0L, static_cast<int>(rng() % 40) - 20);
        EXPECT_TRUE(sameDouble(FunctionValue(opLn, positive), libraryFunction(opLn, positive)))
            << show(positive);
    }
}

TEST(FunctionValues, EachAsOnItsOwn) {
    const OperationCode codes[] = {opSin, opArcCsc, opLn, opLog, opArcTan, opCot, opArcCos};
    const long double arguments[] = {30.0L, 1.5L, 2.5L, 0.0L, -88.5L, 0.25L, -0.75L};
    const LogOperands logs[] = {{}, {}, {}, {8.0, 2.0}, {}, {}, {}};
    double values[7] = {};
    FunctionValues(codes, arguments, logs, values, 7);
    for (std::size_t i = 0; i < 7; ++i) {
        const double alone = codes[i] == opLog ? LogBase(8.0, 2.0) : FunctionValue(codes[i], arguments[i]);
        EXPECT_TRUE(sameDouble(values[i], alone)) << i;
    }
    EXPECT_EQ(values[3], 3.0);
    EXPECT_THROW(FunctionValues(codes + 2, std::array{-1.0L}.data(), logs, values, 1), ArithmeticError);
    EXPECT_THROW(FunctionValues(codes + 3, arguments, std::array{LogOperands{8.0, 1.0}}.data(), values, 1),
                 ArithmeticError);
}

TEST(LogBase, SameDoubleAsTheLibraryQuotient) {
    std::mt19937_64 rng(10);
    const long count = argumentCount(100000);
    for (long n = 0; n < count; ++n) {
        // Bases near 1 make the denominator tiny; values near 1 the numerator.
        const double value = n % 4 == 0 ? 1.0 + std::ldexp(static_cast<double>(rng() % 1000 + 1), -40)
                                        : static_cast<double>(rng() % 10000000 + 1) / 1000.0;
        const double base = n % 5 == 0 ? 1.0 - std::ldexp(static_cast<double>(rng() % 1000 + 1), -45)
                                       : static_cast<double>(rng() % 100 + 2) / (n % 2 ? 1.0 : 7.5);
        const double library = static_cast<double>(logl(value) / logl(base));
        EXPECT_TRUE(sameDouble(LogBase(value, base), library))
            << show(value) << " over base " << show(base) << ": " << show(LogBase(value, base)) << " against "
            << show(library);
    }
}

} // namespace
