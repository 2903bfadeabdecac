/*
 * Checks how bracketed text becomes a number: a pair's value is written back into the text as
 * digits, and the text around it is then evaluated with those digits in place. Results that look
 * odd in the tables follow from this joining of text. The other tests take the steps around it
 * singly: reducing one kind of bracket, normalising signs, and checking pairs with refusals
 * recorded in a sink.
 */
#include "eval/evaluator.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

#include <iterator>

using namespace eval;
using evaltest::ExprRow;
using evaltest::RecordingSink;
using evaltest::u16;
using evaltest::u8;

namespace {

double calculate(const std::u16string& text, NoticeSink& sink) { return CalculateExpression(text, sink); }

TEST(CalculateExpression, Brackets) {
    // The first opening sign is paired with the first closing one, so "((1+2)*3)" yields the inner
    // text "(1+2" and fails. Written-back digits join their neighbours: "2(3+1)" reads as 24. They
    // are also rounded: 1/3 returns as 0.333333333333333, and three times that is
    // 0.999999999999999.
    const ExprRow rows[] = {
        {"worked example", "{[(1+2)*3]^2}/4", "20.25"},
        {"whole example", "{[(1+2)*3]^2}/4+sin30", "19.2619683759071"},
        {"braces inside square", "[1+{2*3}]", "7"},
        {"square inside round", "(1+[2*3])", "7"},
        {"mixed nesting", "{1+(2*[3+4])}", "15"},
        {"same kind nested", "((1+2)*3)", "conversion"},
        {"square nested", "[[1]]", "conversion"},
        {"braces nested", "{1+{2}}", "conversion"},
        {"empty pair", "()", "conversion"},
        {"close before open", ")1+2(", "conversion"},
        {"value joins function name", "sin(30)", "-0.988031624092862"},
        {"value joins number", "2(3+1)", "24"},
        {"pairs side by side", "(1+2)*(3+4)", "21"},
        {"adjacent pairs join", "(1)(2)", "12"},
        {"negative value written back", "(1-3)*2", "-4"},
        {"fifteen digits written back", "(1/3)*3", "0.999999999999999"},
        {"exponent form written back", "(1/100000)*3", "3E-5"},
        {"large exponent form written back", "(1E20)*2", "2E20"},
        {"no brackets", "1+2", "3"},
        {"notice inside bracket goes on", "(1/0)+2", "2", 1},
    };
    evaltest::expectRows(std::begin(rows), std::end(rows), calculate);
}

TEST(ReduceStages, ReturnNumberText) {
    RecordingSink sink;
    EXPECT_EQ(u8(ReduceParentheses(u"(1+2)*3", sink)), "9");
    EXPECT_EQ(u8(ReduceBrackets(u"[(1+2)*3]^2", sink)), "81");
    EXPECT_EQ(u8(ReduceBrackets(u"(1/3)", sink)), "0.333333333333333");
}

// A lower-case "log" anywhere keeps all commas, even the grouping one in "1,000"; "LOG" does not,
// so "LOG2,8" loses its comma.
TEST(NormalizeOperators, BeforeAfter) {
    const struct {
        const char* before;
        const char* after;
    } rows[] = {
        {"3－1", "3-1"},
        {"8÷2", "8/2"},
        {"2＋2×2", "2+2*2"},
        {"１２×３", "１２*３"},
        {"1,000+2,500", "1000+2500"},
        {"log2,8+1,000", "log2,8+1,000"},
        {"LOG2,8", "LOG28"},
        {"（1+2）", "（1+2）"},
        {"2＊3／4", "2＊3／4"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.before);
        EXPECT_EQ(u8(NormalizeOperators(u16(r.before))), r.after);
    }
}

// Only counts matter: ")1+2(" has one of each and passes. "{(1+2" lacks two closing signs but
// reports the braces alone.
TEST(CheckBracketPairs, FirstUnbalancedKindOnly) {
    const struct {
        const char* text;
        const char16_t* message; // nullptr: balanced
    } rows[] = {
        {"((1+2)", u"算式中的小括号不匹配，请检查！"},
        {"{[1+2}", u"算式中的中括号不匹配，请检查！"},
        {"{(1+2", u"算式中的大括号不匹配，请检查！"},
        {")1+2(", nullptr},
        {"（1+2）", nullptr},
        {"", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        RecordingSink sink;
        EXPECT_EQ(CheckBracketPairs(u16(r.text), sink), r.message == nullptr);
        if (r.message) {
            ASSERT_EQ(sink.notices.size(), 1u);
            EXPECT_EQ(sink.notices[0].text, r.message);
            EXPECT_EQ(sink.notices[0].caption, u"注意");
        } else {
            EXPECT_TRUE(sink.notices.empty());
        }
    }
}

} // namespace
