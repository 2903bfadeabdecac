/*
 * Runs single operations: ApplyOperation gets an operation code and a text fragment with the
 * operands, and gives back the result as text in the 15-digit general form. An operand that cannot
 * be read raises ConversionError, and a calculation without a usable result raises
 * ArithmeticError. Division by zero and factorials out of range raise nothing; they send a notice
 * to the sink and give "0". Most tables go through check, while the notice tests look into the
 * recording sink themselves.
 */
#include "eval/evaluator.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

using namespace eval;
using evaltest::Notice;
using evaltest::RecordingSink;
using evaltest::u16;
using evaltest::u8;
using enum eval::OperationCode;

namespace {

// The outcome a row expects: a result text, or one of the two exception types.
enum class Fails { No, Conversion, Arithmetic };

struct OpRow {
    const char* name;
    const char* fragment;
    OperationCode code;
    // For Fails::Conversion it is not compared, so those rows leave it empty.
    const char* result; // for Fails::Arithmetic: the error text
    Fails fails = Fails::No;
};

// Each row gets its own sink, but the notices in it are not looked at here. An exception of
// another type leaves the function and fails the whole test.
void check(const OpRow& r) {
    SCOPED_TRACE(std::string(r.name) + ": " + r.fragment);
    RecordingSink sink;
    try {
        const std::u16string out = ApplyOperation(u16(r.fragment), r.code, sink);
        // Fails when a text comes back although the row expects an exception, and shows that text.
        EXPECT_EQ(r.fails, Fails::No) << "gave " << u8(out);
        EXPECT_EQ(u8(out), r.result);
    } catch (const ConversionError& e) {
        EXPECT_EQ(r.fails, Fails::Conversion) << e.what();
    } catch (const ArithmeticError& e) {
        EXPECT_EQ(r.fails, Fails::Arithmetic) << e.what();
        // Making one side a std::string compares the characters; two char pointers would be
        // compared by address.
        EXPECT_EQ(e.what(), std::string(r.result));
    }
}

// check compares these messages in full, so a change of wording in the evaluator has to be made
// here too.
constexpr const char* kInvalid = "Invalid floating point operation";
constexpr const char* kZeroDivide = "Floating point division by zero";
constexpr const char* kOverflow = "Floating point overflow";

TEST(ApplyOperation, Arithmetic) {
    // A leading minus or the sign of an exponent does not split the fragment; the next sign does.
    // So 1E-5-2 is 0.00001 - 2 = -1.99999, while 5-2-1 splits at its first minus and leaves "2-1",
    // which is no number. The product 1E600 still fits the extended range and overflows only as a
    // double.
    const OpRow rows[] = {
        {"add", "12+3", opAdd, "15"},
        {"add negative left", "-5+3", opAdd, "-2"},
        {"subtract negative left", "-5-2", opSubtract, "-7"},
        {"subtract", "5-2", opSubtract, "3"},
        {"second minus makes right unreadable", "5-2-1", opSubtract, "", Fails::Conversion},
        {"multiply negative right", "2*-3", opMultiply, "-6"},
        {"divide third", "1/3", opDivide, "0.333333333333333"},
        {"divide two thirds", "2/3", opDivide, "0.666666666666667"},
        {"empty left", "*5", opMultiply, "", Fails::Conversion},
        {"overflow on storing", "1E300*1E300", opMultiply, kOverflow, Fails::Arithmetic},
        {"overflow of add", "1.7E308+1.7E308", opAdd, kOverflow, Fails::Arithmetic},
        {"underflow is no error", "1E-300*1E-300", opMultiply, "0"},
        {"exponent sign is not the operator", "1E-5-2", opSubtract, "-1.99999"},
        {"negative left with exponent sign", "-1E-5-2", opSubtract, "-2.00001"},
        {"plus inside exponent", "1E+3+1", opAdd, "1001"},
    };
    for (const OpRow& r : rows)
        check(r);
}

TEST(ApplyOperation, NegativeLeftOperandOfASubtraction) {
    // The value, or the failure with the text it names, is that of the whole operand with its
    // "-", whatever follows the sign.
    const struct {
        // Each row fills either result or failure and leaves the other empty.
        const char* fragment;
        const char* result;
        const char* failure;
    } rows[] = {
        {"-.5-1", "-1.5", ""},
        {"-2.5E-3-1", "-1.0025", ""},
        {"-0.1-0.2", "-0.3", ""},
        {"-12345678901234567890-1", "-1.23456789012346E19", ""},
        {"-0-0", "0", ""},
        {"- 5-1", "", "'- 5' is not a valid floating point value"},
        {"-5x-1", "", "'-5x' is not a valid floating point value"},
        {"--5-1", "", "'-' is not a valid floating point value"},
        {"-+5-1", "", "'-+5' is not a valid floating point value"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.fragment);
        RecordingSink sink;
        try {
            EXPECT_EQ(u8(ApplyOperation(u16(r.fragment), opSubtract, sink)), r.result);
            // Reached when no exception came, so it fails for a row that names a failure text.
            EXPECT_STREQ(r.failure, "");
        } catch (const ConversionError& e) {
            // For --5-1 the second minus is the operator, so the left operand is "-" alone, and
            // that is the text the message names.
            EXPECT_EQ(u8(e.text()), r.failure);
        }
    }
}

TEST(ApplyOperation, Power) {
    // The minus belongs to the base, so -8^2 is 64. A zero base gives 0 for the fractional
    // exponents, even a negative one, but divides by zero for the exponent -1. With a negative
    // base, 3 works, while 3E9, above the 32-bit maximum of 2147483647, fails as a fraction does.
    // 1E-300^-100 first underflows to zero and is then used as a divisor.
    const OpRow rows[] = {
        {"negative exponent", "2^-1", opPower, "0.5"},
        {"negative base odd", "-2^3", opPower, "-8"},
        {"negative base even", "-8^2", opPower, "64"},
        {"zero to zero", "0^0", opPower, "1"},
        {"zero to fraction", "0^0.5", opPower, "0"},
        {"zero to negative fraction", "0^-0.5", opPower, "0"},
        {"zero to negative whole", "0^-1", opPower, kZeroDivide, Fails::Arithmetic},
        {"negative base fraction", "-8^0.5", opPower, kInvalid, Fails::Arithmetic},
        {"root two", "2^0.5", opPower, "1.4142135623731"},
        {"negative base huge whole exponent", "-2^3E9", opPower, kInvalid, Fails::Arithmetic},
        {"power overflow", "10^309", opPower, kOverflow, Fails::Arithmetic},
        {"power overflow beyond extended", "1E300^100", opPower, kOverflow, Fails::Arithmetic},
        {"fractional power overflow", "10^400.5", opPower, kOverflow, Fails::Arithmetic},
        {"underflowed power is a zero divisor", "1E-300^-100", opPower, kZeroDivide, Fails::Arithmetic},
        {"large exact power", "2^62", opPower, "4.61168601842739E18"},
    };
    for (const OpRow& r : rows)
        check(r);
}

TEST(ApplyOperation, FunctionsAndFactorial) {
    // Angles are in radians. The text of a logarithm gives the base first: 2,8 is 3. With base 1
    // the divisor ln 1 is zero, so the value 1 makes 0/0, an invalid operation, and 5 makes a
    // division by zero. The arccotangent of -1 is -pi/4, not the 3*pi/4 of the other common
    // convention.
    const OpRow rows[] = {
        {"factorial", "5", opFactorial, "120"},
        {"factorial zero", "0", opFactorial, "1"},
        {"factorial one", "1", opFactorial, "1"},
        {"factorial twenty", "20", opFactorial, "2.43290200817664E18"},
        {"factorial of fraction", "2.5", opFactorial, "", Fails::Conversion},
        {"factorial of empty", "", opFactorial, "", Fails::Conversion},
        {"log", "2,8", opLog, "3"},
        {"log base half", "0.5,4", opLog, "-2"},
        {"log base one value one", "1,1", opLog, kInvalid, Fails::Arithmetic},
        {"log base one", "1,5", opLog, kZeroDivide, Fails::Arithmetic},
        {"log without comma", "8", opLog, "", Fails::Conversion},
        {"log value zero", "2,0", opLog, kZeroDivide, Fails::Arithmetic},
        {"log negative base", "-2,8", opLog, kInvalid, Fails::Arithmetic},
        {"ln zero", "0", opLn, kZeroDivide, Fails::Arithmetic},
        {"ln negative", "-1", opLn, kInvalid, Fails::Arithmetic},
        {"sin of 30 radians", "30", opSin, "-0.988031624092862"},
        {"cot", "1", opCot, "0.642092615934331"},
        {"cot zero", "0", opCot, kZeroDivide, Fails::Arithmetic},
        {"csc", "1", opCsc, "1.18839510577812"},
        {"csc zero", "0", opCsc, kZeroDivide, Fails::Arithmetic},
        {"sec", "0", opSec, "1"},
        {"arcsin", "1", opArcSin, "1.5707963267949"},
        {"arcsin out of range", "2", opArcSin, kInvalid, Fails::Arithmetic},
        {"arccos", "-1", opArcCos, "3.14159265358979"},
        {"arctan", "1", opArcTan, "0.785398163397448"},
        {"arccot zero", "0", opArcCot, "1.5707963267949"},
        {"arccot negative is negative", "-1", opArcCot, "-0.785398163397448"},
        {"arcsec", "2", opArcSec, "1.0471975511966"},
        {"arccsc", "2", opArcCsc, "0.523598775598299"},
        {"arcsec zero is infinite", "0", opArcSec, "INF"},
        {"arccsc zero is infinite", "0", opArcCsc, "INF"},
        {"arcsec inside the gap", "0.5", opArcSec, kInvalid, Fails::Arithmetic},
        {"arccsc inside the gap", "-0.5", opArcCsc, kInvalid, Fails::Arithmetic},
        {"operand with letters", "x", opSin, "", Fails::Conversion},
        {"small number with exponent sign", "1E-5", opSin, "9.99999999983333E-6"},
    };
    for (const OpRow& r : rows)
        check(r);
}

TEST(ApplyOperation, DivisionByZeroNoticeAndZero) {
    // The left operand is not read once the divisor is zero, so x/0 gives the notice and not a
    // ConversionError.
    for (const char* fragment : {"7/0", "0/0", "7/0.000", "x/0"}) {
        SCOPED_TRACE(fragment);
        RecordingSink sink;
        EXPECT_EQ(u8(ApplyOperation(u16(fragment), opDivide, sink)), "0");
        ASSERT_EQ(sink.notices.size(), 1u);
        EXPECT_EQ(sink.notices[0], (Notice{u"注意：出现除数为0的情况！请检查算式！", u"注意"}));
    }
    RecordingSink sink;
    // With a divisor other than zero the left operand is read, and the same x now throws.
    EXPECT_THROW(ApplyOperation(u"x/2", opDivide, sink), ConversionError);
}

TEST(ApplyOperation, FactorialNotices) {
    const struct {
        const char* fragment;
        const char16_t* notice;
    } rows[] = {{"21", u"阶乘不能超过20！"}, {"-3", u"阶乘不能是负数！"}};
    // The limit lies between 20, which the table above still computes, and 21. Both refusals
    // return "0" and differ only in the text of the notice.
    for (const auto& r : rows) {
        RecordingSink sink;
        EXPECT_EQ(u8(ApplyOperation(u16(r.fragment), opFactorial, sink)), "0");
        ASSERT_EQ(sink.notices.size(), 1u);
        EXPECT_EQ(sink.notices[0], (Notice{r.notice, u"错误"}));
    }
}

TEST(ApplyOperation, UnknownCodesComputeNothing) {
    RecordingSink sink;
    // The operand would raise ConversionError if it were read, so the "0" shows that an unknown
    // code leaves the fragment alone.
    EXPECT_EQ(u8(ApplyOperation(u"garbage", 0u, sink)), "0");
    EXPECT_EQ(u8(ApplyOperation(u"garbage", 21u, sink)), "0");
    // A plain number works as a code as well: 7 gives the same result as the opLog row for 2,8.
    EXPECT_EQ(u8(ApplyOperation(u"2,8", 7u, sink)), "3");
}

TEST(LogBase, ValueOverBase) {
    // The value comes first and the base second, the reverse of the order in the text form "2,8".
    EXPECT_EQ(LogBase(8, 2), 3.0);
    EXPECT_THROW(LogBase(1, 1), ArithmeticError);
}

} // namespace
