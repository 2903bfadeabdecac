/*
 * Checks three ways of writing out a calculator result: Chinese numerals, financial capitals for
 * an amount in yuan, and digits grouped with commas. The input is text and not a number, so
 * trailing zeros, a bare point and exponent forms reach the functions exactly as written. Each
 * table feeds one function, and the last test checks the lookup of single digits. The two
 * spellings answer a text they cannot read with a fixed message, whereas grouping hands an
 * exponent form back unchanged.
 */
#include "tools/wording/wording.h"

#include "eval/errors.h"

#include <gtest/gtest.h>

namespace {

using wording::GroupDigits;
using wording::SpellChineseNumerals;
using wording::SpellFinancialCapitals;

// One row shape serves all three tables, since each function takes one text and returns one.
struct Row {
    const char* name;
    std::u16string text;
    std::u16string expected;
};

// GoogleTest requires these names to be unique within a table and made of letters, digits and
// underscores, which rules out using the input text itself.
std::string RowName(const testing::TestParamInfo<Row>& info) {
    return info.param.name;
}

// Keeps the texts out of the test names that CTest lists.
void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// Failures show the Chinese text rather than UTF-16 code units.
std::string Utf8(std::u16string_view text) {
    return eval::toUtf8(text);
}

// Expected from both spellings when more than 16 characters stand before the point, a minus sign
// included, or when the text holds an exponent or letters. So -999999999999999 with its 16
// characters is still read, but -1234567890123456 with 17 is not.
const std::u16string kOutOfRange = u"<数据超出范围>";

class ChineseNumeralsTest : public testing::TestWithParam<Row> {};

// Decimals are read digit by digit with their zeros kept, so 1.50 ends in 五零, and a point with
// nothing after it is still read as 点. A zero integer part is read as 零.
TEST_P(ChineseNumeralsTest, Reads) {
    EXPECT_EQ(Utf8(SpellChineseNumerals(GetParam().text)), Utf8(GetParam().expected));
}

// Digits are read in groups of four, and 万 is written only if its group holds a digit. In 100100
// that group is 10, giving 一十万; the empty thousands place gives one 零 and the rest 一百, so 一十万零一百.
// In 100000000 the group is empty and only 一亿 remains. A run of zeros gives a single 零, even
// across groups, and trailing zeros give none.
INSTANTIATE_TEST_SUITE_P(
    Rows, ChineseNumeralsTest,
    testing::Values(
        Row{"SingleDigit", u"5", u"五"}, Row{"TrailingZeroLeavesNoTrace", u"20", u"二十"},
        Row{"TensOneIsWritten", u"15", u"一十五"}, Row{"TenAfterHundred", u"110", u"一百一十"},
        Row{"InnerZero", u"101", u"一百零一"}, Row{"ZeroRunIsOneZero", u"1001", u"一千零一"},
        Row{"TenThousand", u"10000", u"一万"},
        Row{"ZeroAtPlaceFiveClosesNonEmptyGroup", u"100100", u"一十万零一百"},
        Row{"ZeroAtPlaceFiveAfterEmptyGroup", u"100000000", u"一亿"},
        Row{"WanAfterYiWhenGroupHoldsDigit", u"120000000", u"一亿二千万"},
        Row{"ZeroRunAcrossGroupBoundary", u"100010000", u"一亿零一万"},
        Row{"ZeroAfterYiBeforeUnits", u"100000001", u"一亿零一"},
        Row{"NineDigits", u"123456789", u"一亿二千三百四十五万六千七百八十九"},
        Row{"TenYi", u"1000000000", u"一十亿"}, Row{"WanYi", u"1000000000000", u"一万亿"},
        Row{"QianWanYi", u"1000000000000000", u"一千万亿"},
        Row{"SixteenDigits", u"1234567890123456",
            u"一千二百三十四万五千六百七十八亿九千零一十二万三千四百五十六"},
        Row{"DecimalsDigitByDigit", u"3.14", u"三点一四"}, Row{"DecimalZerosKept", u"1.50", u"一点五零"},
        Row{"Negative", u"-7", u"负七"}, Row{"NegativeWithDecimals", u"-2.50", u"负二点五零"},
        Row{"ZeroReadsLing", u"0", u"零"}, Row{"ZeroIntegerPartReadsLing", u"0.5", u"零点五"},
        Row{"NegativeZeroIntegerPart", u"-0.25", u"负零点二五"}, Row{"PointWithoutDecimals", u"5.", u"五点"},
        Row{"SixteenDigitsWithTenDecimals", u"1234567890123456.0123456789",
            u"一千二百三十四万五千六百七十八亿九千零一十二万三千四百五十六点零一二三四五六七八九"},
        Row{"NegativeFifteenDigits", u"-999999999999999",
            u"负九百九十九万九千九百九十九亿九千九百九十九万九千九百九十九"},
        Row{"SeventeenDigitsOutOfRange", u"12345678901234567", kOutOfRange},
        Row{"SignCountsTowardsRange", u"-1234567890123456", kOutOfRange},
        Row{"ExponentFormOutOfRange", u"1E20", kOutOfRange},
        Row{"ExponentFormWithDecimalsOutOfRange", u"1.23456789012345678E18", kOutOfRange},
        Row{"InfinityOutOfRange", u"INF", kOutOfRange}),
    RowName);

class FinancialCapitalsTest : public testing::TestWithParam<Row> {};

// Decimals after the second are cut and never rounded up: 7.999 stays at 玖角玖分.
TEST_P(FinancialCapitalsTest, Writes) {
    EXPECT_EQ(Utf8(SpellFinancialCapitals(GetParam().text)), Utf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FinancialCapitalsTest,
    testing::Values(
        Row{"WholeAmount", u"12", u"壹拾贰元整"}, Row{"TrailingZero", u"10", u"壹拾元整"},
        Row{"OneDecimal", u"12.5", u"壹拾贰元伍角"}, Row{"ZeroJiaoWritten", u"12.05", u"壹拾贰元零角伍分"},
        Row{"ZeroFenWritten", u"12.50", u"壹拾贰元伍角零分"},
        Row{"CutAfterFen", u"1234.567", u"壹仟贰佰叁拾肆元伍角陆分"},
        Row{"NotRounded", u"7.999", u"柒元玖角玖分"}, Row{"PendingZeroNotBeforeYuan", u"10.5", u"壹拾元伍角"},
        Row{"ZerosInside", u"100100.00", u"壹拾万零壹佰元零角零分"}, Row{"ZeroRun", u"1001", u"壹仟零壹元整"},
        Row{"NineDigits", u"123456789", u"壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖元整"},
        Row{"WanClosesNonEmptyGroup", u"120000000", u"壹亿贰仟万元整"},
        Row{"NoWanForEmptyGroup", u"100000000", u"壹亿元整"}, Row{"ZeroDecimals", u"3.00", u"叁元零角零分"},
        Row{"OneZeroDecimal", u"3.0", u"叁元零角"}, Row{"PointWithoutDecimals", u"3.", u"叁元"},
        Row{"Zero", u"0", u"零元整"}, Row{"ZeroIntegerPart", u"0.50", u"零元伍角零分"},
        Row{"Negative", u"-5.00", u"<负数不能转换>"},
        Row{"RangeCheckedBeforeSign", u"-1234567890123456", kOutOfRange},
        Row{"SeventeenDigits", u"12345678901234567", kOutOfRange}, Row{"ExponentForm", u"1E20", kOutOfRange},
        Row{"NegativeExponentForm", u"-1E020", kOutOfRange}),
    RowName);

class GroupDigitsTest : public testing::TestWithParam<Row> {};

// Commas are counted in threes leftwards from the point, and the sign is not a digit: -123456 has
// two full groups and becomes -123,456, with no comma after the minus.
TEST_P(GroupDigitsTest, Groups) {
    EXPECT_EQ(Utf8(GroupDigits(GetParam().text)), Utf8(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GroupDigitsTest,
    testing::Values(Row{"ThreeDigitsUnchanged", u"123", u"123"}, Row{"FourDigits", u"1000", u"1,000"},
                    Row{"SevenDigits", u"1234567", u"1,234,567"}, Row{"SixDigits", u"123456", u"123,456"},
                    Row{"DecimalsNeverGrouped", u"1234.5678", u"1,234.5678"},
                    Row{"DecimalZerosKept", u"12345678.90", u"12,345,678.90"},
                    Row{"NoCommaAfterMinus", u"-123456", u"-123,456"},
                    Row{"NegativeFour", u"-1234", u"-1,234"}, Row{"NegativeThree", u"-123", u"-123"},
                    Row{"ExponentFormUnchanged", u"1E20", u"1E20"},
                    Row{"NegativeExponentFormUnchanged", u"-1.5E020", u"-1.5E020"}),
    RowName);

// Any other character gives an empty text rather than an error. The last case is the full-width
// seven, which looks like a digit but is not an ASCII one.
TEST(DigitCharacter, OnlyAsciiDigitsHaveCharacters) {
    EXPECT_EQ(wording::DigitCharacter(u'7', wording::DigitStyle::Ordinary), u"七");
    EXPECT_EQ(wording::DigitCharacter(u'7', wording::DigitStyle::Capital), u"柒");
    EXPECT_EQ(wording::DigitCharacter(u'0', wording::DigitStyle::Capital), u"零");
    EXPECT_EQ(wording::DigitCharacter(u'E', wording::DigitStyle::Ordinary), u"");
    EXPECT_EQ(wording::DigitCharacter(u'\uFF17', wording::DigitStyle::Capital), u"");
}

} // namespace
