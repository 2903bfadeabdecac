/*
 * Runs the words command in-process on string streams and checks its output, its messages and its
 * status. Each readable text gives three lines, namely numerals, capitals and grouped digits, or
 * one JSON object when json is set. An empty or out-of-range text makes the status 1, but the
 * texts after it are still handled.
 */
#include "cli/toolcommands.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// Output and messages go to separate streams, so a test can tell that a message did not slip into
// the results.
CommandRun RunWords(const std::vector<std::string>& texts, bool json) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::RunWordsCommand(texts, json, out, err);
    return {status, out.str(), err.str()};
}

TEST(WordsCommand, ThreeLinesPerText) {
    const CommandRun run = RunWords({"100100.00", "-1234"}, false);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "一十万零一百点零零\n壹拾万零壹佰元零角零分\n100,100.00\n"
                       "负一千二百三十四\n<负数不能转换>\n-1,234\n");
    EXPECT_EQ(run.err, "");
}

TEST(WordsCommand, JsonObjectPerLine) {
    const CommandRun run = RunWords({"12.05", "1E20"}, true);
    EXPECT_EQ(run.status, 1); // 1E20 is out of range
    std::istringstream lines(run.out);
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    // Compared as raw text, which also fixes the key order and that Chinese is written unescaped.
    EXPECT_EQ(
        line,
        R"({"text":"12.05","chinese":"一十二点零五","financial":"壹拾贰元零角伍分","grouped":"12.05"})");
    ASSERT_TRUE(std::getline(lines, line));
    const auto second = nlohmann::json::parse(line);
    EXPECT_EQ(second.at("text"), "1E20");
    EXPECT_EQ(second.at("chinese"), "<数据超出范围>");
    EXPECT_EQ(second.at("financial"), "<数据超出范围>");
    EXPECT_EQ(second.at("grouped"), "1E20");
    EXPECT_FALSE(std::getline(lines, line));
}

// The byte FF cannot occur in UTF-8. It comes back as the replacement character U+FFFD, and since
// that is no digit the text is out of range.
TEST(WordsCommand, InvalidUtf8StillGivesValidJson) {
    const CommandRun run = RunWords({"12\xff"}, true);
    EXPECT_EQ(run.status, 1);
    const auto object = nlohmann::json::parse(run.out);
    EXPECT_EQ(object.at("text"), "12\xEF\xBF\xBD");
    EXPECT_EQ(object.at("chinese"), "<数据超出范围>");
}

// Out of range: the window's texts as it shows them, one message each, status 1.
TEST(WordsCommand, OutOfRangeIsReportedAndTheRestGoesOn) {
    const CommandRun run = RunWords({"12345678901234567", "abc", "7"}, false);
    EXPECT_EQ(run.status, 1);
    // Grouping has no such limit, so the third line still shows the 17 digits with commas.
    EXPECT_EQ(run.out, "<数据超出范围>\n<数据超出范围>\n12,345,678,901,234,567\n"
                       "<数据超出范围>\n<数据超出范围>\nabc\n七\n柒元整\n7\n");
    EXPECT_EQ(run.err, "velmora-cli: “12345678901234567”超出转换范围：整数部分（含负号）最多 16 位，且只能含数字、“-”和“.”\n"
                       "velmora-cli: “abc”超出转换范围：整数部分（含负号）最多 16 位，且只能含数字、“-”和“.”\n");
    EXPECT_EQ(RunWords({"1234567890123456", "-123456789012345"}, false).status, 0); // 16 characters
}

TEST(WordsCommand, EmptyTextIsReportedAndTheRestGoesOn) {
    const CommandRun run = RunWords({"", "7"}, false);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err, "");
    // The empty text leaves no lines at all, not even blank ones.
    EXPECT_EQ(run.out, "七\n柒元整\n7\n");
}

} // namespace
