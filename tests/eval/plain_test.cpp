/*
 * Checks EvaluatePlain on whole expressions, together with two text rules, FoldSigns and
 * IsPlainNumber. Intermediate results go back into the expression as 15-digit text, so rounding
 * between steps shows in the expected values, and signs that meet after a step can be folded
 * again. The long inputs guard against recursion by length and against lost terms, and the last
 * test fixes the order of notices.
 */
#include "eval/evaluator.h"
#include "eval/rules.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace eval;
using evaltest::ExprRow;
using evaltest::RecordingSink;
using evaltest::u16;
using evaltest::u8;

namespace {

double plain(const std::u16string& text, NoticeSink& sink) { return EvaluatePlain(text, sink); }

TEST(FoldSigns, BeforeAfter) {
    // A double minus that appears only when +- is folded stays as it is: 1-+-1 becomes 1--1. A
    // plus in front of +- is absorbed, so ++-1 ends as -1.
    const struct {
        const char* before;
        const char* after;
    } rows[] = {
        {"5--3", "5+3"},       {"5+-3", "5-3"},     {"5---3", "5-3"},
        {"2*3-+-1", "2*3--1"}, {"1-+-1", "1--1"},   {"5----3", "5++3"},
        {"++-1", "-1"},        {"1E-5", "1E-5"},    {"--5", "+5"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.before);
        const std::u16string folded = rules::FoldSigns(u16(r.before));
        EXPECT_EQ(u8(folded), r.after);
    }
}

TEST(IsPlainNumber, Classes) {
    // The answer tells whether any operator or function name is left, not whether the text can be
    // read: "" and "x" count as plain. The sign of an exponent is accepted only after a capital E
    // that follows a digit or a point, so 2e-3 and E-5 are not plain.
    const struct {
        const char* text;
        bool plain;
    } rows[] = {
        {"7", true},      {"-7", true},     {" 7 ", true},   {"2e3", true},      {"1E-5", true},
        {"-1E-5", true},  {"1E+3", true},   {"", true},      {"x", true},        {"5-", false},
        {"+5", false},    {"2*3", false},   {"3!", false},   {"sin1", false},    {"ln2", false},
        {"arcsin", false}, {"2e-3", false}, {"E-5", false},  {"1.E-5", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(rules::IsPlainNumber(u16(r.text)), r.plain);
    }
}

TEST(EvaluatePlain, OperatorsAndOrder) {
    // The word "conversion" stands for a ConversionError, and a trailing 1 is the number of
    // notices expected. In the worked example 3^2 is 9, 2*9 is 18, 18/6 is 3, 10-3 is 7 and 7+1 is
    // 8. In 2*3-+-1 the first fold leaves 2*3--1; after the product, 6--1 folds to 6+1. The text
    // 1-+-1 has no such step in between and fails. 1/3*3 multiplies the written 0.333333333333333,
    // which gives 0.999999999999999.
    const ExprRow rows[] = {
        {"precedence", "2+3*4", "14"},
        {"left to right products", "8/2*4", "16"},
        {"quotients", "4/2/2", "1"},
        {"product then quotient", "2*3/4", "1.5"},
        {"worked example", "10-2*3^2/6+1", "8"},
        {"power left assoc", "2^3^2", "64"},
        {"leading minus joins base", "-2^2", "4"},
        {"inner minus stays outside", "0-2^2", "-4"},
        {"negative right of product", "2*-3^2", "-18"},
        {"negative exponent", "2^-1", "0.5"},
        {"times negative", "2*-3", "-6"},
        {"divide negative", "6/-2", "-3"},
        {"minus minus", "5--3", "8"},
        {"plus minus", "5+-3", "2"},
        {"three minus", "5---3", "2"},
        {"negative plus negative", "-1+-2", "-3"},
        {"subtraction chain", "1-2-3", "-4"},
        {"product lands after minus", "5-2*-3", "11"},
        {"fold across cycles", "2*3-+-1", "7"},
        {"fold leaves -- this cycle", "1-+-1", "conversion"},
        {"double minus start", "--5", "conversion"},
        {"plus start", "+5", "conversion"},
        {"minus plus", "5-+3", "conversion"},
        {"four minus", "5----3", "conversion"},
        {"plain", "7", "7"},
        {"negative plain", "-7", "-7"},
        {"spaced plain", " 7 ", "7"},
        {"capital exponent", "2E3", "2000"},
        {"lower exponent plain", "2e3", "2000"},
        {"lower exponent in sum", "2e3+1", "conversion"},
        {"lone point", ".", "0"},
        {"points", ".5+.5", "1"},
        {"empty", "", "conversion"},
        {"trailing operator", "5+", "conversion"},
        {"leading operator", "*5", "conversion"},
        {"spaces around plus", "1 + 2", "conversion"},
        {"space before times", "2 *3", "conversion"},
        {"space after plus", "2+ 3", "conversion"},
        {"capital name", "SIN30", "conversion"},
        {"two points", "1.2.3+1", "conversion"},
        {"space after times", "2* 3", "6"},
        {"space after caret", "2^ 3", "8"},
        {"divide by zero alone", "/0", "0", 1},
        {"dividend not read", "x/0", "0", 1},
        {"divide missing dividend", "/5", "conversion"},
        {"goes on after notice", "7/0+5", "5", 1},
        {"fifteen digits between steps", "1/3*3", "0.999999999999999"},
        {"root two squared", "2^0.5^2", "2.00000000000001"},
        {"sum rounded to 15 digits", "1E15+1", "1E15"},
        {"overflow", "1E300*1E300", "Floating point overflow"},
        {"exponent number times", "1E-5*2", "2E-5"},
        {"exponent number on the right", "2*1E-5", "2E-5"},
        {"exponent number minus", "1-1E-5", "0.99999"},
        {"exponent number at start of sum", "1E-5+1", "1.00001"},
        {"negative exponent number", "-1E-5*2", "-2E-5"},
        {"positive exponent sign", "1E+3+1", "1001"},
        {"small result written back", "1/100000*3", "3E-5"},
        {"final plain number overflows double", "1E400", "Floating point overflow"},
        {"underflowing operand is zero", "1E-4940*1E4932", "0"},
        {"subnormal operand is zero", "3.3E-4932*1E4932", "0"},
        {"smallest normal operand is kept", "3.3621031431120935063E-4932*1E4932", "3.36210314311209"},
        {"negative smallest normal operand is kept", "-3.3621031431120935063E-4932*1E4932", "-3.36210314311209"},
        {"division by an underflowing divisor", "1/3E-4940", "0", 1},
        {"division by a negative underflowing divisor", "1/-3E-4940", "0", 1},
    };
    evaltest::expectRows(std::begin(rows), std::end(rows), plain);
}

TEST(EvaluatePlain, HundredThousandOperatorsDoNotExhaustTheStack) {
    // The leading 0 keeps every intermediate product at "0", so only the number of operators puts
    // a load on the evaluator. One nested call for each of them would go 100000 levels deep.
    std::u16string text = u"0";
    for (int i = 0; i < 100000; ++i)
        text += u"*1";
    RecordingSink sink;
    EXPECT_EQ(EvaluatePlain(text, sink), 0.0);
}

TEST(EvaluatePlain, TenThousandTermSum) {
    std::u16string text = u"0.5";
    // The first term is already in the text, so the loop adds 9999 more. Each partial sum is a
    // multiple of 0.5 that fits in 15 digits, so the total is exactly 5000.
    for (int i = 1; i < 10000; ++i)
        text += u"+0.5";
    RecordingSink sink;
    EXPECT_EQ(EvaluatePlain(text, sink), 5000.0);
}

TEST(EvaluatePlain, NoticesComeInOrder) {
    RecordingSink sink;
    // The factorial is worked out before the division, and each gives 0 with its own notice, so
    // the sum is 0 and the factorial's notice comes first.
    EXPECT_EQ(EvaluatePlain(u"21!+1/0", sink), 0.0);
    ASSERT_EQ(sink.notices.size(), 2u);
    EXPECT_EQ(sink.notices[0].text, u"阶乘不能超过20！");
    EXPECT_EQ(sink.notices[1].text, u"注意：出现除数为0的情况！请检查算式！");
}

} // namespace
