#include "eval/trig.h"
#include "eval/quickmath.h"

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

// 1/n! for the series below; every n! up to 23! is exact in the extended type, so each
// coefficient is the extended value nearest to its exact one.
constexpr long double inverseFactorial(int n) {
    long double f = 1.0L;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return 1.0L / f;
}

// A polynomial in z of ten coefficients in Estrin's order: four independent pairs and their
// sums, so the extended unit works on several products at once instead of one long chain.
inline long double estrin10(long double z, const long double (&c)[10]) {
    const long double z2 = z * z;
    const long double z4 = z2 * z2;
    const long double p01 = c[0] + c[1] * z;
    const long double p23 = c[2] + c[3] * z;
    const long double p45 = c[4] + c[5] * z;
    const long double p67 = c[6] + c[7] * z;
    const long double p89 = c[8] + c[9] * z;
    return (p01 + p23 * z2) + ((p45 + p67 * z2) + p89 * z4) * z4;
}

// sin r and cos r for |r| up to a little over pi/4 by their Taylor series: the first term left
// out is below 2^-70 of the value, and the rounding in the extended type stays within a few
// units of its last bit.
constexpr long double kSineTerms[10] = {
    -inverseFactorial(3),  inverseFactorial(5),  -inverseFactorial(7),  inverseFactorial(9),
    -inverseFactorial(11), inverseFactorial(13), -inverseFactorial(15), inverseFactorial(17),
    -inverseFactorial(19), inverseFactorial(21)};
constexpr long double kCosineTerms[10] = {
    inverseFactorial(4),  -inverseFactorial(6),  inverseFactorial(8),  -inverseFactorial(10),
    inverseFactorial(12), -inverseFactorial(14), inverseFactorial(16), -inverseFactorial(18),
    inverseFactorial(20), -inverseFactorial(22)};

inline long double sineKernel(long double r) {
    const long double z = r * r;
    return r + r * z * estrin10(z, kSineTerms);
}

inline long double cosineKernel(long double r) {
    const long double z = r * r;
    return (1.0L - 0.5L * z) + z * z * estrin10(z, kCosineTerms);
}

} // namespace

std::optional<long double> QuickCircular(long double x, Circular f, bool reciprocal) {
    const long double size = std::fabs(x);
    if (!(size >= kSmallestRemainder && size <= kLargest))
        return std::nullopt;
    long double r = x;
    unsigned quadrant = 0;
    if (size > kQuarterPi) {
        // The nearest whole number to x / (pi/2): adding 1.5 * 2^63 rounds it in the extended
        // type, and the low bits of the sum are that number, as a signed count, with no conversion.
        const long double shifted = x * kTwoOverPi + 0x1.8p63L;
        std::uint64_t bits = 0;
        std::memcpy(&bits, &shifted, sizeof bits);
        const long double k = shifted - 0x1.8p63L;
        quadrant = static_cast<unsigned>(bits) & 3u;

        // x - k*P1 is exact (k*P1 is, and the two lie within a factor of two of each other), and
        // so is k*P2; the two subtractions after it round once each. With |x| <= 2^28 the
        // remainder is off by at most about 2^-64 of itself plus 2^-99, far below what the margin
        // below allows where the remainder is not tiny.
        r = ((x - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
        if (std::fabs(r) < kSmallestRemainder)
            return std::nullopt;
    }

    // |r| is within pi/4, or a hair beyond it, where the series are as good.
    long double v = 0;
    switch (f) {
    case Circular::sine:
        v = quadrant & 1u ? cosineKernel(r) : sineKernel(r);
        break;
    case Circular::cosine:
        v = quadrant & 1u ? sineKernel(r) : cosineKernel(r);
        break;
    case Circular::tangent: {
        // sin/cos in the even quadrants and -cos/sin in the odd ones; one over it is the other
        // ratio, one division either way.
        const bool odd = (quadrant & 1u) != 0;
        v = odd == reciprocal ? sineKernel(r) / cosineKernel(r) : cosineKernel(r) / sineKernel(r);
        break;
    }
    }
    // The sign of each quadrant: sine is negative in the third and fourth, cosine in the second
    // and third, and the tangent (and one over it) in the odd ones.
    const bool negative = f == Circular::sine      ? quadrant >= 2
                          : f == Circular::cosine  ? quadrant == 1 || quadrant == 2
                                                   : (quadrant & 1u) != 0;
    if (negative)
        v = -v;
    if (reciprocal && f != Circular::tangent)
        v = 1.0L / v;

    // This value and the library's each lie within a few units of the 64th bit of the exact one
    // (the reduction above, the series, one division), so where no double tie lies near, both
    // round to the same double. Otherwise, a few calls in a hundred, the caller asks the library.
    if (!ClearOfDoubleTie(v))
        return std::nullopt;
    return v;
}

} // namespace eval
