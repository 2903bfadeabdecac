#pragma once
// The circular functions of a rewriting step, quicker than the library's.
//
// glibc's sinl, cosl and tanl reduce every argument beyond pi/4 by a general multi-precision
// routine that costs about three times the rest of the call, and their kernels work through
// one long chain of extended operations. A step keeps only the double its result rounds to, so
// a cheaper reduction and shorter series are good enough wherever they provably land on that
// same double; where that is not certain, the caller uses the library.

#include <optional>

namespace eval {

enum class Circular { sine, cosine, tangent };

// For 2^-30 <= |x| <= 2^28: a value that rounds to the same double as sinl(x), cosl(x) or
// tanl(x) (or one over it, with `reciprocal`), or nothing where that is not certain or x lies
// outside that range.
std::optional<long double> QuickCircular(long double x, Circular f, bool reciprocal);

} // namespace eval
