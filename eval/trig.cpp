#include "eval/trig.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace eval {

namespace {

constexpr long double kQuarterPi = 0.785398163397448309615660845819875721L;
constexpr long double kTwoOverPi = 0xa2f9836e4e44152ap-64L;
// pi/2 in three parts: the first two have 32 significant bits, so that k times either is exact
// for any k below 2^32, and the third holds the next 64 bits (pi/2 less the three is below 2^-129).
constexpr long double kHalfPi1 = 0xc90fdaa200000000p-63L;
constexpr long double kHalfPi2 = 0x85a308d400000000p-97L;
constexpr long double kHalfPi3 = -0xece675d1fc8f8cbbp-129L;
constexpr long double kLargest = 0x1p28L;
constexpr long double kSmallestRemainder = 0x1p-30L;

} // namespace

std::optional<long double> QuickCircular(long double x, Circular f, bool reciprocal) {
    if (!(std::fabs(x) > kQuarterPi && std::fabs(x) <= kLargest))
        return std::nullopt;
    // The nearest whole number to x / (pi/2): adding 1.5 * 2^63 rounds it in the extended type,
    // and the low bits of the sum are that number, as a signed count, with no conversion.
    const long double shifted = x * kTwoOverPi + 0x1.8p63L;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &shifted, sizeof bits);
    const long double k = shifted - 0x1.8p63L;
    const unsigned quadrant = static_cast<unsigned>(bits) & 3u;

    // x - k*P1 is exact (k*P1 is, and the two lie within a factor of two of each other), and so is
    // k*P2; the two subtractions after it round once each. With |x| <= 2^28 the remainder is off
    // by at most about 2^-64 of itself plus 2^-99, far below what the margin below allows where
    // the remainder is not tiny.
    const long double r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
    if (std::fabs(r) < kSmallestRemainder)
        return std::nullopt;

    // |r| is within pi/4 (or a hair beyond it, which the library then reduces itself).
    long double v = 0;
    switch (f) {
    case Circular::sine:
        v = quadrant == 0 ? sinl(r) : quadrant == 1 ? cosl(r) : quadrant == 2 ? -sinl(r) : -cosl(r);
        break;
    case Circular::cosine:
        v = quadrant == 0 ? cosl(r) : quadrant == 1 ? -sinl(r) : quadrant == 2 ? -cosl(r) : sinl(r);
        break;
    case Circular::tangent:
        v = (quadrant & 1u) == 0 ? tanl(r) : -1.0L / tanl(r);
        break;
    }
    if (reciprocal)
        v = 1.0L / v;

    // This value and the library's each lie within a few units of the 64th bit of the exact one
    // (the reduction above, the kernel, one division). When every value within 2^-59 of it rounds
    // to the same double, so does the library's; otherwise (a few calls in a hundred) the caller
    // asks the library.
    const long double margin = std::fabs(v) * 0x1p-59L;
    if (static_cast<double>(v - margin) != static_cast<double>(v + margin))
        return std::nullopt;
    return v;
}

} // namespace eval
