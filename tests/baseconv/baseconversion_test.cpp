/*
 * Checks three layers of number conversion by table: writing an integer as digits, reading digits
 * back under a limit, and converting a whole text from one base to the four others. Each table row
 * carries a name, its input and the expected result, and one parameterised test body runs per row.
 * The first two layers work on single integers and are lenient, while the whole-text conversion
 * refuses bad characters and treats the parts before and after the point as separate integers.
 */
#include "tools/baseconv/baseconversion.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using baseconv::ConvertBaseText;
using baseconv::FormatDigits;
using baseconv::ParseDigits;

// The result becomes the last part of the test name, as in
// Rows/FormatDigitsTest.Writes/ZeroIsOneDigit. GoogleTest accepts only letters, digits and
// underscores there and needs each name to be unique within its table.
template <class Row> std::string RowName(const testing::TestParamInfo<Row>& row) {
    return row.param.name;
}

// Keeps the texts out of the test names that CTest lists.
template <class Row> void PrintRow(const Row& row, std::ostream* os) {
    *os << row.name;
}

struct FormatRow {
    const char* name;
    std::int32_t value;
    int base;
    // The minus sign comes from this flag alone: -255 with false gives FF, and 255 with true gives
    // -FF. That is also how -0 can be written, which an integer cannot express.
    bool negative;
    std::u16string expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// its row type. Without it the printer would fall back to dumping the bytes of the struct.
void PrintTo(const FormatRow& row, std::ostream* os) {
    PrintRow(row, os);
}

class FormatDigitsTest : public testing::TestWithParam<FormatRow> {};

TEST_P(FormatDigitsTest, Writes) {
    const FormatRow& row = GetParam();
    EXPECT_EQ(FormatDigits(row.value, row.base, row.negative), row.expected);
}

// Bases 2 and 32 are the ends of the supported range; 1 and 33 give an empty text, without even
// the minus when the flag is set. 1023 is 31*32+31, so both of its base 32 digits are V.
INSTANTIATE_TEST_SUITE_P(
    Rows, FormatDigitsTest,
    testing::Values(FormatRow{"ZeroIsOneDigit", 0, 2, false, u"0"},
                    FormatRow{"ZeroWithFlagIsMinusZero", 0, 10, true, u"-0"},
                    FormatRow{"SignOfValueIgnored", -255, 16, false, u"FF"},
                    FormatRow{"FlagAlonePutsMinus", 255, 16, true, u"-FF"},
                    FormatRow{"Base32UsesCapitalsToV", 1023, 32, false, u"VV"},
                    FormatRow{"LargestValueBinary", INT32_MAX, 2, false, u"1111111111111111111111111111111"},
                    // The magnitude of the lowest value is 2^31, which a signed negation cannot hold.
                    FormatRow{"LowestValueMagnitude", INT32_MIN, 16, true, u"-80000000"},
                    FormatRow{"BaseBelowTwoIsEmpty", 5, 1, false, u""},
                    FormatRow{"BaseAbove32IsEmpty", 5, 33, true, u""}),
    RowName<FormatRow>);

struct ParseRow {
    const char* name;
    std::u16string text;
    int base;
    bool signAllowed;
    // A digit that would take the value past this limit is not added. With limit 12, the text 123
    // gives 1, then 12, and the 3 is left out because 123 is too large.
    std::int32_t limit;
    std::int32_t expected;
};

void PrintTo(const ParseRow& row, std::ostream* os) {
    PrintRow(row, os);
}

class ParseDigitsTest : public testing::TestWithParam<ParseRow> {};

TEST_P(ParseDigitsTest, Reads) {
    const ParseRow& row = GetParam();
    EXPECT_EQ(ParseDigits(row.text, row.base, row.signAllowed, row.limit), row.expected);
}

// Reading keeps what it has when it meets a character it cannot use: 1012 in base 2 gives 1, 2, 5
// and stops at the digit 2. A result of 0 is therefore ambiguous, as it also stands for an empty
// text, a lone sign or an unsupported base. A caller that must tell these apart has to check the
// text first.
INSTANTIATE_TEST_SUITE_P(
    Rows, ParseDigitsTest,
    testing::Values(ParseRow{"LimitItself", u"2147483647", 10, false, INT32_MAX, INT32_MAX},
                    ParseRow{"DigitPastLimitDropped", u"2147483648", 10, false, INT32_MAX, 214748364},
                    ParseRow{"LongTextStopsAtLimit", u"99999999999", 10, false, INT32_MAX, 999999999},
                    ParseRow{"ThirtyTwoBinaryOnes", u"11111111111111111111111111111111", 2, false, INT32_MAX,
                             INT32_MAX},
                    ParseRow{"SmallLimit", u"123", 10, false, 12, 12},
                    ParseRow{"LeadingBlanksSkipped", u"  42", 10, false, INT32_MAX, 42},
                    ParseRow{"SmallLettersAsCapitals", u"ff", 16, false, INT32_MAX, 255},
                    ParseRow{"StopsAtDigitTooLarge", u"1012", 2, false, INT32_MAX, 5},
                    ParseRow{"StopsAtOtherCharacter", u"12x3", 10, false, INT32_MAX, 12},
                    ParseRow{"MinusWhenSignAllowed", u"-101", 2, true, INT32_MAX, -5},
                    ParseRow{"PlusWhenSignAllowed", u"+7", 8, true, INT32_MAX, 7},
                    ParseRow{"MinusIsNonDigitWithoutSign", u"-5", 10, false, INT32_MAX, 0},
                    ParseRow{"DoubledSignStops", u"--5", 10, true, INT32_MAX, 0},
                    ParseRow{"EmptyText", u"", 10, true, INT32_MAX, 0},
                    ParseRow{"LoneSign", u"-", 10, true, INT32_MAX, 0},
                    ParseRow{"BaseOutOfRange", u"11", 33, false, INT32_MAX, 0}),
    RowName<ParseRow>);

// Outputs by base in ascending order; the entry of the source base is ignored.
struct ConvertRow {
    const char* name;
    int base;
    std::u16string text;
    // Differs from the text only where zeros end the point part: 1.500 becomes 1.5, and 10.0
    // becomes "10." with its point kept. Leading zeros stay, as in 007.
    std::u16string normalised;
    std::array<std::u16string, 5> outputs;
};

void PrintTo(const ConvertRow& row, std::ostream* os) {
    PrintRow(row, os);
}

class ConvertBaseTextTest : public testing::TestWithParam<ConvertRow> {};

TEST_P(ConvertBaseTextTest, Converts) {
    const ConvertRow& row = GetParam();
    const auto result = ConvertBaseText(row.base, row.text);
    // Has to be an ASSERT: it leaves the test on failure, before the empty optional is
    // dereferenced below.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->normalisedSource, row.normalised);
    // The targets leave out the source base, while the expected outputs keep a place for it, so
    // two indexes are needed. For source base 10, i = 3 (base 16) is compared with slot 2.
    std::size_t slot = 0;
    for (std::size_t i = 0; i < baseconv::kBases.size(); ++i) {
        if (baseconv::kBases[i] == row.base) {
            continue;
        }
        const baseconv::BaseText& target = result->targets[slot++];
        EXPECT_EQ(target.base, baseconv::kBases[i]);
        EXPECT_EQ(target.text, row.outputs[i]) << "base " << target.base;
    }
}

// 2147483647 is 2^31 - 1, which is 31 ones in binary.
const std::u16string kBinaryMax = u"1111111111111111111111111111111";

// A minus anywhere makes the whole result negative, yet it also ends the reading of the part it
// stands in: 1-01 gives -1, and .-5 gives -0.0. An empty part counts as 0, so a lone point becomes
// 0.0. Past the limit the last digit is lost without a refusal: 2147483648 is converted as
// 214748364, which is CCCCCCC in base 16, while the source text stays unchanged.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConvertBaseTextTest,
    testing::Values(
        ConvertRow{"BinaryZero", 2, u"0", u"0", {u"", u"0", u"0", u"0", u"0"}},
        ConvertRow{"BinaryByte", 2, u"11111111", u"11111111", {u"", u"377", u"255", u"FF", u"7V"}},
        ConvertRow{"DecimalLimit",
                   10,
                   u"2147483647",
                   u"2147483647",
                   {kBinaryMax, u"17777777777", u"", u"7FFFFFFF", u"1VVVVVV"}},
        ConvertRow{"HexLimit",
                   16,
                   u"7FFFFFFF",
                   u"7FFFFFFF",
                   {kBinaryMax, u"17777777777", u"2147483647", u"", u"1VVVVVV"}},
        ConvertRow{"Base32Limit",
                   32,
                   u"1VVVVVV",
                   u"1VVVVVV",
                   {kBinaryMax, u"17777777777", u"2147483647", u"7FFFFFFF", u""}},
        ConvertRow{"PastLimitDropsLastDigit",
                   10,
                   u"2147483648",
                   u"2147483648",
                   {u"1100110011001100110011001100", u"1463146314", u"", u"CCCCCCC", u"6CPJ6C"}},
        ConvertRow{"HexCapitals", 16, u"FF", u"FF", {u"11111111", u"377", u"255", u"", u"7V"}},
        ConvertRow{"Base32", 32, u"VV", u"VV", {u"1111111111", u"1777", u"1023", u"3FF", u""}},
        ConvertRow{"Octal", 8, u"777", u"777", {u"111111111", u"", u"511", u"1FF", u"FV"}},
        ConvertRow{"LeadingZerosKeptWithoutPoint", 10, u"007", u"007", {u"111", u"7", u"", u"7", u"7"}},
        ConvertRow{
            "TrailingPointZerosRemoved", 10, u"1.500", u"1.5", {u"1.101", u"1.5", u"", u"1.5", u"1.5"}},
        ConvertRow{"PointStaysWhenAllZerosGo", 2, u"10.0", u"10.", {u"", u"2.0", u"2.0", u"2.0", u"2.0"}},
        ConvertRow{"LonePoint", 10, u".", u".", {u"0.0", u"0.0", u"", u"0.0", u"0.0"}},
        ConvertRow{"LoneMinus", 10, u"-", u"-", {u"-0", u"-0", u"", u"-0", u"-0"}},
        ConvertRow{"MinusZero", 10, u"-0", u"-0", {u"-0", u"-0", u"", u"-0", u"-0"}},
        ConvertRow{"Negative", 2, u"-101", u"-101", {u"", u"-5", u"-5", u"-5", u"-5"}},
        ConvertRow{"NegativeWithPoint", 2, u"-0.1", u"-0.1", {u"", u"-0.1", u"-0.1", u"-0.1", u"-0.1"}},
        ConvertRow{"MinusInsideStopsReading", 2, u"1-01", u"1-01", {u"", u"-1", u"-1", u"-1", u"-1"}},
        ConvertRow{"DoubledMinus", 2, u"--101", u"--101", {u"", u"-0", u"-0", u"-0", u"-0"}},
        ConvertRow{"MinusInPointPart", 10, u".-5", u".-5", {u"-0.0", u"-0.0", u"", u"-0.0", u"-0.0"}},
        // The point part is a whole number of its own, not a fraction of the base.
        ConvertRow{
            "PointPartIsWholeNumber", 16, u"A.8", u"A.8", {u"1010.1000", u"12.10", u"10.8", u"", u"A.8"}},
        ConvertRow{"PointPartFourteen", 10, u"3.14", u"3.14", {u"11.1110", u"3.16", u"", u"3.E", u"3.E"}},
        ConvertRow{
            "PointPartLeadingZerosLost", 10, u"1.05", u"1.05", {u"1.101", u"1.5", u"", u"1.5", u"1.5"}},
        ConvertRow{"BinaryFraction", 2, u"101.11", u"101.11", {u"", u"5.3", u"5.3", u"5.3", u"5.3"}}),
    RowName<ConvertRow>);

struct InvalidRow {
    const char* name;
    int base;
    std::u16string text;
};

void PrintTo(const InvalidRow& row, std::ostream* os) {
    PrintRow(row, os);
}

class ConvertBaseTextInvalidTest : public testing::TestWithParam<InvalidRow> {};

TEST_P(ConvertBaseTextInvalidTest, Refuses) {
    const InvalidRow& row = GetParam();
    EXPECT_FALSE(ConvertBaseText(row.base, row.text).has_value());
}

// The check is stricter than ParseDigits, which reads ff as 255 and can take a plus sign; here
// both are refused. The digit 1 would be valid in base 7, so that row fails for its base alone.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConvertBaseTextInvalidTest,
    testing::Values(InvalidRow{"SmallHexLetters", 16, u"ff"}, InvalidRow{"LetterPastBase32", 32, u"W"},
                    InvalidRow{"SmallBase32Letter", 32, u"v"}, InvalidRow{"Blank", 10, u"12 3"},
                    InvalidRow{"Plus", 10, u"+5"}, InvalidRow{"DigitTooLargeForBinary", 2, u"102"},
                    InvalidRow{"DigitTooLargeForOctal", 8, u"8"}, InvalidRow{"LetterInDecimal", 10, u"1A"},
                    InvalidRow{"FullWidthDigit", 10, u"\uFF11"}, InvalidRow{"UnknownBase", 7, u"1"}),
    RowName<InvalidRow>);

} // namespace
