/*
 * Checks, as tables of rows, how an index and a radicand are joined into a power and how the
 * brackets in a text are graded. The joined form is the bracketed radicand, then ^, then 1/index
 * in brackets of its own. The grades are 0 for no opening bracket, 1 for round, 2 for square and 3
 * for braces, and the brackets chosen in the first table follow the same ladder, one kind above
 * what they enclose.
 */
#include "tools/root/roottext.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct RootCase {
    // Becomes part of the test's name, so it must be unique in its table and use only letters,
    // digits and underscores.
    const char* name;
    std::u16string index;
    std::u16string radicand;
    std::u16string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RootCase. Without it a row would be printed as raw bytes.
void PrintTo(const RootCase& row, std::ostream* out) {
    *out << row.name;
}

class InsertRootTextTest : public testing::TestWithParam<RootCase> {};

// The two pairs are chosen separately. For index 2 and radicand (1+2)*3 the radicand holds round
// brackets and gets square ones, while 1/2 holds none and gets round ones: [(1+2)*3]^(1/2).
TEST_P(InsertRootTextTest, BuildsThePowerWithTheOuterBracketKind) {
    const RootCase& row = GetParam();
    // Compared inside EXPECT_TRUE, so a failure names the row and does not print the UTF-16 texts.
    EXPECT_TRUE(root::InsertRootText(row.index, row.radicand) == row.expected)
        << "index and radicand of row " << row.name;
}

// Each bracket pair added is of the kind outside every kind already in what it encloses.
INSTANTIATE_TEST_SUITE_P(
    Rows, InsertRootTextTest,
    testing::Values(RootCase{"PlainNumbers", u"3", u"8", u"(8)^(1/3)"},
                    RootCase{"RadicandWithRoundBrackets", u"2", u"(1+2)*3", u"[(1+2)*3]^(1/2)"},
                    RootCase{"RadicandWithSquareBrackets", u"2", u"[(1+2)*3]^2", u"{[(1+2)*3]^2}^(1/2)"},
                    RootCase{"RadicandWithOnlySquareBrackets", u"2", u"[1+2]", u"{[1+2]}^(1/2)"},
                    // Nothing lies outside braces: such a radicand stays bare, and the power then binds
                    // only to its last number. That is the dialog's rule, kept as users know it.
                    RootCase{"RadicandWithBracesIsNotWrapped", u"2", u"{[1+2]*3}+1", u"{[1+2]*3}+1^(1/2)"},
                    RootCase{"IndexWithRoundBrackets", u"(1+1)", u"9", u"(9)^[1/(1+1)]"},
                    RootCase{"IndexWithSquareBrackets", u"[(1+1)*2]", u"16", u"(16)^{1/[(1+1)*2]}"},
                    RootCase{"IndexWithBracesIsBracedAllTheSame", u"{2}", u"8", u"(8)^{1/{2}}"},
                    // Only opening signs count.
                    RootCase{"ClosingSignsAloneDoNotCount", u"2)", u"8]", u"(8])^(1/2))"},
                    RootCase{"BlanksAndLettersTakenAsTyped", u" 3 ", u"x y", u"(x y)^(1/ 3 )"},
                    RootCase{"FullWidthBracketsAreNotBrackets", u"2", u"（1+2）", u"(（1+2）)^(1/2)"}),
    [](const testing::TestParamInfo<RootCase>& row) { return std::string(row.param.name); });

struct LevelCase {
    const char* name;
    std::u16string text;
    int level;
};

void PrintTo(const LevelCase& row, std::ostream* out) {
    *out << row.name;
}

class BracketLevelTest : public testing::TestWithParam<LevelCase> {};

// The highest kind wins wherever it stands, so (1)+[2] gives 2, and a closing brace without its
// opening one gives 0.
TEST_P(BracketLevelTest, GivesTheHighestOpeningKindPresent) {
    EXPECT_EQ(root::BracketLevel(GetParam().text), GetParam().level);
}

INSTANTIATE_TEST_SUITE_P(Rows, BracketLevelTest,
                         testing::Values(LevelCase{"Empty", u"", 0}, LevelCase{"NoBrackets", u"1+2", 0},
                                         LevelCase{"Round", u"(1)", 1},
                                         LevelCase{"SquareBeatsRound", u"(1)+[2]", 2},
                                         LevelCase{"BraceAfterOthers", u"(1)+[2]+{3}", 3},
                                         LevelCase{"ClosingBraceOnly", u"1}", 0}),
                         [](const testing::TestParamInfo<LevelCase>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
