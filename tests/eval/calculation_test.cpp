/*
 * Checks the path from typed text to shown result. RunCalculation drops one trailing "=", refuses
 * unmatched brackets, evaluates, then formats the value to the given number of decimals. Notices
 * go to the sink separately from the status, so a division by zero records one and still ends as
 * Ok. ResultSum works on the formatted texts afterwards, and the last test holds long texts
 * against NormalizeOperators followed by EvaluatePlain.
 */
#include "eval/evaluator.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

using namespace eval;
using evaltest::RecordingSink;
using evaltest::u16;
using evaltest::u8;

namespace {

TEST(RunCalculation, Flows) {
    // The expression stays as typed apart from one "=": "1+2==" keeps the second, which cannot be
    // evaluated, and "1,000+1" keeps its comma though the result is 1001.00.
    const struct {
        const char* name;
        const char* typed;
        int precision;
        CalculationStatus status;
        const char* expression;
        const char* result;
        int notices;
    } rows[] = {
        {"trailing equals", "1+2=", 2, CalculationStatus::Ok, "1+2", "3.00", 0},
        {"one equals only", "1+2==", 2, CalculationStatus::Error, "1+2=", "", 0},
        {"equals alone", "=", 2, CalculationStatus::Error, "", "", 0},
        {"full-width sign kept as typed", "3×4", 2, CalculationStatus::Ok, "3×4", "12.00", 0},
        {"bracket refusal", "(1+2", 2, CalculationStatus::Brackets, "(1+2", "", 1},
        {"precision zero", "2*3", 0, CalculationStatus::Ok, "2*3", "6", 0},
        {"division by zero completes", "1/0", 2, CalculationStatus::Ok, "1/0", "0.00", 1},
        {"whole example", "{[(1+2)*3]^2}/4+sin30", 2, CalculationStatus::Ok, "{[(1+2)*3]^2}/4+sin30", "19.26", 0},
        {"grouping commas", "1,000+1", 2, CalculationStatus::Ok, "1,000+1", "1001.00", 0},
        {"spaces only", "   ", 2, CalculationStatus::Error, "   ", "", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        RecordingSink sink;
        const Calculation c = RunCalculation(u16(r.typed), r.precision, sink);
        EXPECT_EQ(c.status, r.status);
        EXPECT_EQ(u8(c.expression), r.expression);
        EXPECT_EQ(u8(c.result), r.result);
        EXPECT_EQ(static_cast<int>(sink.notices.size()), r.notices);
        if (r.status == CalculationStatus::Error) {
            EXPECT_EQ(c.message, u"算式不符合要求，请检查算式！");
        }
    }
}

TEST(RunCalculation, BracketMessageIsReportedOnce) {
    RecordingSink sink;
    const Calculation c = RunCalculation(u"{(1+2", 2, sink);
    EXPECT_EQ(c.message, u"算式中的大括号不匹配，请检查！");
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].text, c.message);
}

// An Error status need not bring a message: empty text stays silent, while "=" alone, which also
// leaves an empty expression, gets the usual one.
TEST(RunCalculation, EmptyTextReportsNothing) {
    RecordingSink sink;
    const Calculation c = RunCalculation(u"", 2, sink);
    EXPECT_EQ(c.status, CalculationStatus::Error);
    EXPECT_TRUE(c.message.empty());
    EXPECT_TRUE(sink.notices.empty());
}

// The value is computed before it is formatted, so a failure in formatting still leaves 6 in value
// with hasValue set; callers cannot take Error to mean that there is no value.
TEST(RunCalculation, NegativePrecisionFailsAfterTheValue) {
    RecordingSink sink;
    const Calculation c = RunCalculation(u"2*3", -1, sink);
    EXPECT_EQ(c.status, CalculationStatus::Error);
    EXPECT_TRUE(c.hasValue);
    EXPECT_EQ(c.value, 6.0);
    EXPECT_EQ(u8(c.detail), "Format '%.-' invalid or incompatible with argument");
}

} // namespace

namespace {

// The sum follows what the user sees: three thirds shown as 0.33 add up to 0.99, not 1.00.
TEST(ResultSum, AddsTheShownTexts) {
    ResultSum sum;
    for (const char16_t* text : {u"0.33", u"0.33", u"0.33"})
        sum.add(text);
    EXPECT_EQ(u8(FormatDisplay(sum.value(), 2)), "0.99");

    ResultSum big;
    // One 1.5E308 fits a double, whose limit is about 1.8E308; the second takes the sum past it
    // and must throw.
    big.add(u"1.5E308");
    EXPECT_THROW(big.add(u"1.5E308"), ArithmeticError);

    ResultSum unreadable;
    EXPECT_THROW(unreadable.add(u"1E20x"), ConversionError);
}

} // namespace

namespace {

// A long text without brackets is normalised on its way into the evaluator, eight characters at a
// time where none needs it: full-width and multiplication signs and grouping commas at every
// place of those blocks give what NormalizeOperators' text gives, and the expression stays as typed.
TEST(RunCalculation, LongTextsWithoutBracketsAreNormalisedOnTheWay) {
    const char16_t* const numbers[] = {u"1,000", u"2.5", u"3", u"12,5", u"4", u"7", u"0.25", u"1,2,3", u"8"};
    const char16_t* const operators[] = {u"\uFF0B", u"\u00D7", u"\uFF0D", u"\u00F7", u"+", u"-", u"*", u"/", u"+"};
    // Zero to eight leading digits move the same kinds of sign across all places of an
    // eight-character block. The steps 7 and 5 share no factor with the table length 9, so both
    // tables are used in full; shift 0 begins with a full-width plus, "1,000", "/" and "7".
    for (std::size_t shift = 0; shift < 9; ++shift) {
        std::u16string text(shift, u'1');
        for (int term = 0; term < 300; ++term) {
            text += operators[(term * 7 + shift) % std::size(operators)];
            text += numbers[(term * 5 + shift) % std::size(numbers)];
        }
        text += u"=";
        RecordingSink sink, reference;
        const Calculation c = RunCalculation(text, 4, sink);
        const std::u16string expression = text.substr(0, text.size() - 1);
        EXPECT_EQ(c.expression, expression);
        ASSERT_EQ(c.status, CalculationStatus::Ok) << u8(c.detail);
        EXPECT_EQ(FormatGeneral(c.value), FormatGeneral(EvaluatePlain(NormalizeOperators(expression), reference)));
        EXPECT_EQ(sink.notices.size(), reference.notices.size());
    }
}

} // namespace
