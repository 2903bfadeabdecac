// The only place where the engine does arithmetic: one operation on one fragment of text.
#include "eval/evaluator.h"
#include "eval/quickmath.h"
#include "eval/scan.h"
#include "eval/trig.h"

#include <cfloat>
#include <cmath>

namespace eval {

namespace {

using detail::findOperatorSign;

using detail::kHalfPi;
constexpr long double kReciprocalZero = 1e-16L;

struct Split {
    std::u16string_view left;
    std::u16string_view right;
};

// Cuts at the first operator sign; without one the left text is empty and the right is all.
Split splitAt(std::u16string_view text, std::size_t pos) {
    if (pos == std::u16string_view::npos)
        return {std::u16string_view(), text};
    return {text.substr(0, pos), text.substr(pos + 1)};
}

Split splitAtSign(std::u16string_view text, char16_t sign) { return splitAt(text, findOperatorSign(text, sign)); }

// Rounds an extended result to the double it is stored as. The operands are always finite,
// so a NaN here comes from an invalid operation and an infinity from an overflow.
double store(long double x) {
    if (std::isnan(x))
        ThrowInvalidOperation();
    if (std::isinf(x))
        ThrowOverflow();
    const double d = static_cast<double>(x);
    if (std::isinf(d))
        ThrowOverflow();
    return d;
}

long double checkedProduct(long double a, long double b) {
    const long double r = a * b;
    if (std::isinf(r))
        ThrowOverflow();
    return r;
}

long double reciprocal(long double x) {
    if (x == 0)
        ThrowDivisionByZero();
    return 1.0L / x;
}

// logl(x), failing outside its domain.
long double libraryLog(long double x) {
    if (x == 0)
        ThrowDivisionByZero();
    if (x < 0)
        ThrowInvalidOperation();
    return logl(x);
}

// ln x as far as the double it is stored as: the quick value where it rounds to the same double
// as logl's. Only for a value that is stored next; the extended value itself may differ.
long double naturalLog(long double x) {
    long double close = 0;
    if (x > 0 && CloseNaturalLog(x, close) && ClearOfDoubleTie(close))
        return close;
    return libraryLog(x);
}

long double squareRoot(long double x) {
    if (x < 0)
        ThrowInvalidOperation();
    return sqrtl(x);
}

// sinl, cosl or tanl of x, or one over it; the quick reduction where it gives the same double.
long double circular(long double x, Circular f, bool oneOver) {
    if (const std::optional<long double> quick = QuickCircular(x, f, oneOver))
        return *quick;
    const long double y = f == Circular::sine ? sinl(x) : f == Circular::cosine ? cosl(x) : tanl(x);
    return oneOver ? reciprocal(y) : y;
}

// atanl(x) and atan2l(y, x), or the quick angle where it gives the same double.
long double arcTangent(long double x) {
    long double angle = 0;
    if (CloseArcTangent(x, 1.0L, angle) && ClearOfDoubleTie(angle))
        return angle;
    return atanl(x);
}

long double arcTangent(long double y, long double x) {
    long double angle = 0;
    if (CloseArcTangent(y, x, angle) && ClearOfDoubleTie(angle))
        return angle;
    return atan2l(y, x);
}

long double arcSin(long double x) { return arcTangent(x, squareRoot(1.0L - x * x)); }
long double arcCos(long double x) { return arcTangent(squareRoot((1.0L + x) * (1.0L - x)), x); }

// Square-and-multiply over the bits of the exponent; the base is squared only while bits remain.
long double wholePower(long double base, std::uint32_t n) {
    long double result = 1.0L;
    long double x = base;
    while (n != 0) {
        if (n & 1u)
            result = checkedProduct(result, x);
        n >>= 1;
        if (n != 0)
            x = checkedProduct(x, x);
    }
    return result;
}

long double power(long double a, long double b) {
    // Whether b is whole, and its size, without switching the x87 unit's rounding mode (which
    // truncl and a direct conversion do, and which stalls it): rintl rounds in the mode in force,
    // and a whole number of this size converts to a double exactly.
    if (std::fabs(b) <= 2147483647.0L && b == std::rintl(b)) {
        const auto n = static_cast<std::uint32_t>(static_cast<double>(std::fabs(b)));
        const long double p = wholePower(a, n);
        return b < 0 ? reciprocal(p) : p;
    }
    if (a == 0)
        return 0.0L;
    if (a < 0)
        ThrowInvalidOperation();
    const long double r = exp2l(b * log2l(a));
    if (std::isinf(r))
        ThrowOverflow();
    return r;
}

} // namespace

std::int64_t Factorial(std::int64_t n, NoticeSink& notices) {
    if (n < 0) {
        notices.notice(kFactorialNegativeNotice, kCaptionError);
        return 0;
    }
    if (n > 20) {
        notices.notice(kFactorialTooLargeNotice, kCaptionError);
        return 0;
    }
    std::int64_t r = 1;
    for (std::int64_t k = 2; k <= n; ++k)
        r *= k;
    return r;
}

double LogBase(double value, double base) {
    // Both logarithms quick, each within a few units of the 64th bit like the library's, keep
    // their quotient within a few tens of units of the library's quotient; where no double tie
    // lies that near, both quotients store the same double.
    long double closeNumerator = 0;
    long double closeDenominator = 0;
    if (value > 0 && base > 0 && CloseNaturalLog(value, closeNumerator) &&
        CloseNaturalLog(base, closeDenominator) && closeDenominator != 0) {
        const long double quotient = closeNumerator / closeDenominator;
        if (ClearOfDoubleTie(quotient))
            return store(quotient);
    }
    // The library's extended logarithms themselves: their quotient is what is stored.
    const long double numerator = libraryLog(value);
    const long double denominator = libraryLog(base);
    if (denominator == 0) {
        if (numerator == 0)
            ThrowInvalidOperation(); // 0 / 0
        ThrowDivisionByZero();
    }
    return store(numerator / denominator);
}

LogOperands ReadLogOperands(std::u16string_view fragment) {
    const Split s = splitAt(fragment, fragment.find(u','));
    const double value = store(ReadNumber(s.right));
    return {value, store(ReadNumber(s.left))};
}

void FunctionValues(const OperationCode* codes, const long double* arguments, const LogOperands* logs,
                    double* values, std::size_t count) {
    // The arguments go on to FunctionValue as they lie in memory, never through the x87 unit:
    // an extended value stored by it and read back at once waits for the store to finish, which
    // cost more than a whole quick sine and kept the batch's computations from overlapping.
    for (std::size_t i = 0; i < count; ++i)
        values[i] = codes[i] == OperationCode::opLog ? LogBase(logs[i].value, logs[i].base)
                                                     : FunctionValue(codes[i], arguments[i]);
}

double FunctionValue(OperationCode code, long double x) {
    using enum OperationCode;
    long double r = 0;
    switch (code) {
    case opLn:
        r = naturalLog(x);
        break;
    case opSin:
        r = circular(x, Circular::sine, false);
        break;
    case opCos:
        r = circular(x, Circular::cosine, false);
        break;
    case opTan:
        r = circular(x, Circular::tangent, false);
        break;
    case opCot:
        r = circular(x, Circular::tangent, true);
        break;
    case opSec:
        r = circular(x, Circular::cosine, true);
        break;
    case opCsc:
        r = circular(x, Circular::sine, true);
        break;
    case opArcSin:
        r = arcSin(x);
        break;
    case opArcCos:
        r = arcCos(x);
        break;
    case opArcTan:
        r = arcTangent(x);
        break;
    case opArcCot:
        r = std::fabs(x) <= kReciprocalZero ? kHalfPi : arcTangent(1.0L / x);
        break;
    case opArcSec:
        if (std::fabs(x) <= kReciprocalZero)
            return HUGE_VAL;
        r = arcCos(1.0L / x);
        break;
    case opArcCsc:
        if (std::fabs(x) <= kReciprocalZero)
            return HUGE_VAL;
        r = arcSin(1.0L / x);
        break;
    default:
        return 0;
    }
    return store(r);
}

std::u16string ApplyOperation(std::u16string_view fragment, unsigned code, NoticeSink& notices) {
    if (code < 1 || code > 20)
        return u"0";
    return ApplyOperation(fragment, static_cast<OperationCode>(code), notices);
}

std::u16string ApplyOperation(std::u16string_view fragment, OperationCode code, NoticeSink& notices) {
    GeneralText text;
    ApplyOperation(fragment, code, notices, text);
    return std::u16string(text.view());
}

void ApplyOperation(std::u16string_view fragment, OperationCode code, NoticeSink& notices, GeneralText& out) {
    using enum OperationCode;
    long double r = 0;
    switch (code) {
    case opAdd: {
        const Split s = splitAtSign(fragment, u'+');
        const long double a = ReadNumber(s.left);
        r = a + ReadNumber(s.right);
        break;
    }
    case opSubtract: {
        if (!fragment.empty() && fragment[0] == u'-') {
            // A negative left operand: its own sign is not the operator. Read after a digit or a
            // point, the number with its "-" is the number without it, negated (the reading
            // rounds alike both ways); anything else is read with the sign, as it stands.
            const Split s = splitAtSign(fragment.substr(1), u'-');
            const bool plain = !s.left.empty() && (detail::isDigit(s.left[0]) || s.left[0] == u'.');
            long double a = 0;
            if (plain && TryReadNumber(s.left, a))
                a = -a;
            else
                a = ReadNumber(u"-" + std::u16string(s.left));
            r = a - ReadNumber(s.right);
            break;
        }
        const Split s = splitAtSign(fragment, u'-');
        const long double a = ReadNumber(s.left);
        r = a - ReadNumber(s.right);
        break;
    }
    case opMultiply: {
        const Split s = splitAt(fragment, fragment.find(u'*'));
        const long double a = ReadNumber(s.left);
        r = a * ReadNumber(s.right);
        break;
    }
    case opDivide: {
        const Split s = splitAt(fragment, fragment.find(u'/'));
        const long double b = ReadNumber(s.right);
        if (b == 0) {
            notices.notice(kDivisionByZeroNotice, kCaptionNotice);
            out.assign(u"0");
            return;
        }
        r = ReadNumber(s.left) / b;
        break;
    }
    case opPower: {
        const Split s = splitAt(fragment, fragment.find(u'^'));
        const long double a = ReadNumber(s.left);
        r = power(a, ReadNumber(s.right));
        break;
    }
    case opFactorial:
        r = static_cast<long double>(Factorial(ReadInteger(fragment), notices));
        break;
    case opLog: {
        const LogOperands o = ReadLogOperands(fragment);
        FormatGeneral(LogBase(o.value, o.base), out);
        return;
    }
    case opLn:
    case opSin:
    case opCos:
    case opTan:
    case opCot:
    case opSec:
    case opCsc:
    case opArcSin:
    case opArcCos:
    case opArcTan:
    case opArcCot:
    case opArcSec:
    case opArcCsc:
        FormatGeneral(FunctionValue(code, ReadNumber(fragment)), out);
        return;
    }
    FormatGeneral(store(r), out);
}

} // namespace eval
