#pragma once
// The circular functions of a rewriting step without the library's slow argument reduction.
//
// glibc's sinl, cosl and tanl reduce every argument beyond pi/4 by a general multi-precision
// routine that costs about three times the rest of the call. A step keeps only the double its
// result rounds to, so a cheaper reduction is good enough wherever it provably lands on that
// same double; where it cannot be sure, the caller uses the library.

#include <optional>

namespace eval {

enum class Circular { sine, cosine, tangent };

// For pi/4 < |x| <= 2^28: a value that rounds to the same double as sinl(x), cosl(x) or tanl(x)
// (or one over it, with `reciprocal`), or nothing where that is not certain or x lies outside
// that range.
std::optional<long double> QuickCircular(long double x, Circular f, bool reciprocal);

} // namespace eval
