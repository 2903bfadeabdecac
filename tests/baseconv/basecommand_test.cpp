/*
 * Calls the base command in-process, with string streams in place of the standard ones, and checks
 * exit status, output and error text together. An accepted text gives five lines of base, tab and
 * digits. A refused one gives a message and status 1, and an unknown base gives status 2.
 */
#include "cli/toolcommands.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

CommandRun RunBase(const std::string& base, const std::vector<std::string>& texts) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunBaseCommand(base, texts, out, err);
    return {status, out.str(), err.str()};
}

TEST(BaseCommand, FiveLinesInAscendingBaseOrder) {
    const CommandRun run = RunBase("16", {"FF"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "2\t11111111\n8\t377\n10\t255\n16\tFF\n32\t7V\n");
    EXPECT_EQ(run.err, "");
}

TEST(BaseCommand, SourceLineHoldsTheNormalisedText) {
    const CommandRun run = RunBase("10", {"1.500"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "2\t1.101\n8\t1.5\n10\t1.5\n16\t1.5\n32\t1.5\n");
}

// Status 1 sticks although the second text converts: 102 prints no lines of its own, then -101
// still gives -5.
TEST(BaseCommand, RefusedTextReportsAndGoesOn) {
    const CommandRun run = RunBase("2", {"102", "-101"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "您输入的二进制数有误，请检查！\n");
    EXPECT_EQ(run.out, "2\t-101\n8\t-5\n10\t-5\n16\t-5\n32\t-5\n");
}

TEST(BaseCommand, EmptyTextIsRefused) {
    const CommandRun run = RunBase("32", {""});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "您输入的三十二进制数有误，请检查！\n");
    EXPECT_EQ(run.out, "");
}

TEST(BaseCommand, NonUtf8TextIsRefused) {
    const CommandRun run = RunBase("10", {"1\xff"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "您输入的十进制数有误，请检查！\n");
}

// The base must match exactly: a lenient number parser would read "16x" as 16 and "010" as 10 or
// 8.
TEST(BaseCommand, UnknownBaseEndsWithStatusTwo) {
    for (const char* base : {"7", "010", "", "16x"}) {
        const CommandRun run = RunBase(base, {"1"});
        EXPECT_EQ(run.status, 2) << base;
        EXPECT_EQ(run.out, "") << base;
        EXPECT_NE(run.err, "") << base;
    }
}

} // namespace
