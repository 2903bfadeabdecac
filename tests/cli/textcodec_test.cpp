// One converter for expression and results files: the edge bytes of GBK read the same in the
// file layer, in the window's import and in velmora-cli --file, and each text is written the
// same by the window's results file and the command line's (fileio::Encode). Both tell a UTF-8
// expression file from a GBK one by the same rule.

#include "clirun.h"

#include "app/files.h"
#include "app/textconv.h"
#include "eval/errors.h"
#include "fileio/textcodec.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Row {
    const char* name;
    std::string bytes;      // one line of a file, without its line end
    std::u16string text;    // what every reader makes of it
    std::string written;    // the text written back in GBK
};

const Row kGbkRows[] = {
    {"ASCII control characters", "1\x01\x7F+2", u"1\u0001\u007F+2", "1\x01\x7F+2"},
    {"multiplication sign", "3\xA1\xC1" "4", u"3×4", "3\xA1\xC1" "4"},
    {"full-width brackets", "\xA3\xA8" "1\xA3\xA9", u"（1）", "\xA3\xA8" "1\xA3\xA9"},
    {"euro sign 0x80", "\x80", u"€", "\x80"},
    {"unmapped pair A2E3", "\xA2\xE3", u"\uFFFD", "?"},
    {"user-defined area AAA1", "\xAA\xA1", u"\uFFFD", "?"},
    {"user-defined area F8A1", "\xF8\xA1" "1", u"\uFFFD1", "?1"},
    {"user-defined area A140 keeps its ASCII byte", "\xA1\x40", u"\uFFFD@", "?@"},
    {"lead byte before ASCII", "\x81" "1+1", u"\uFFFD1+1", "?1+1"},
    {"lone lead byte at the end", "1\x81", u"1\uFFFD", "1?"},
    {"0xFF", "\xFF" "1", u"\uFFFD1", "?1"},
    {"lead byte and 0xFF", "\x81\xFF", u"\uFFFD", "?"},
};

class TextCodec : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("velmora-textcodec-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // The expressions velmora-cli read from a file holding `bytes`, as its --json output echoes them.
    std::vector<std::string> cliReads(const std::string& bytes, const std::vector<std::string>& options = {}) {
        const fs::path file = m_dir / "list.txt";
        std::ofstream(file, std::ios::binary) << bytes;
        std::vector<std::string> args = {"--json", "--file", file.string()};
        args.insert(args.end(), options.begin(), options.end());
        const clitest::CliRun run = clitest::RunCli(m_dir, args, "/dev/null");
        std::vector<std::string> expressions;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
            expressions.push_back(nlohmann::json::parse(line).at("expression").get<std::string>());
        return expressions;
    }

    fs::path m_dir;
};

TEST_F(TextCodec, GbkEdgeBytesReadAndWriteTheSameEverywhere) {
    for (const Row& row : kGbkRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fileio::Decode(row.bytes, fileio::Encoding::Gbk), row.text);
        EXPECT_EQ(app::ReadExpressionLines(QByteArray::fromStdString(row.bytes + "\r\n")),
                  QStringList{app::toUi(row.text)});
        EXPECT_EQ(cliReads(row.bytes + "\r\n"), std::vector<std::string>{eval::toUtf8(row.text)});

        EXPECT_EQ(fileio::Encode(row.text, fileio::Encoding::Gbk), row.written);
        EXPECT_EQ(app::EncodeResultsFile({app::toUi(row.text)}).toStdString(), row.written + "\r\n");
    }
}

// Characters GBK lacks become "?" one each, a pair of surrogates counting as one character.
TEST_F(TextCodec, UnmappableCharactersBecomeQuestionMarks) {
    EXPECT_EQ(fileio::Encode(u"1😀2\uE000" "3", fileio::Encoding::Gbk), "1?2?3");
    EXPECT_EQ(app::EncodeResultsFile({app::toUi(u"1😀2\uE000" "3")}).toStdString(), "1?2?3\r\n");
}

// The same expressions saved as GBK, as UTF-8 and as UTF-8 with a byte order mark: the window
// imports the same lines and velmora-cli gives the same answers for all three.
TEST_F(TextCodec, SameExpressionsInGbkAndUtf8GiveTheSameResults) {
    const std::u16string text = u"1+2=\r\n3×4\r\n\r\n(1＋2)×3\r\n10÷4\r\n";
    const std::string utf8 = eval::toUtf8(text);
    const std::pair<const char*, std::string> files[] = {
        {"GBK", fileio::Encode(text, fileio::Encoding::Gbk)},
        {"UTF-8", utf8},
        {"UTF-8 with mark", std::string(fileio::kUtf8Mark) + utf8},
    };
    const QStringList expected = {"1+2=", QStringLiteral("3×4"), QStringLiteral("(1＋2)×3"), QStringLiteral("10÷4")};
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        EXPECT_EQ(app::ReadExpressionLines(QByteArray::fromStdString(bytes)), expected);
        const fs::path file = m_dir / "list.txt";
        std::ofstream(file, std::ios::binary) << bytes;
        const clitest::CliRun run = clitest::RunCli(m_dir, {"--file", file.string()}, "/dev/null");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "3.00\n12.00\n9.00\n2.50\n");
    }
}

// Which encoding a whole file is read in, in the window and in velmora-cli alike.
TEST_F(TextCodec, Utf8FilesAreRecognised) {
    struct File {
        const char* name;
        std::string bytes;
        std::vector<std::u16string> lines;
    };
    const File files[] = {
        {"ASCII reads the same in both", "1+1\n", {u"1+1"}},
        {"valid UTF-8 with a non-ASCII character", "3\xC3\x97" "4\n", {u"3×4"}},
        {"UTF-8 mark, the rest ASCII", "\xEF\xBB\xBF" "1+1\n2\n", {u"1+1", u"2"}},
        {"UTF-8 mark alone on its line", "\xEF\xBB\xBF\n2\n", {u"2"}},
        {"UTF-8 mark before invalid UTF-8", "\xEF\xBB\xBF" "3\xA1\xC1" "4\n", {u"3\uFFFD\uFFFD4"}},
        {"GBK", "3\xA1\xC1" "4\n", {u"3×4"}},
        {"one GBK line makes the whole file GBK", "3\xC3\x97" "4\n3\xA1\xC1" "4\n", {u"3脳4", u"3×4"}},
        {"overlong UTF-8 is no UTF-8: GBK", "\xC0\xAF" "1\n", {u"蜡1"}},
        {"only the bytes before Ctrl+Z count", "1\n\x1A\xA1\xC1\n", {u"1"}},
        // GBK text whose bytes are also valid UTF-8 (鍔犳硶 in GBK is 加法 in UTF-8) reads as
        // UTF-8. Such text holds no expression character beyond ASCII: ×, ÷ and the full-width
        // signs start with a byte that cannot start a UTF-8 character, so whatever holds them
        // reads as GBK; --encoding gbk forces GBK on the command line.
        {"GBK bytes that are valid UTF-8", "\xE5\x8A\xA0\xE6\xB3\x95\n", {u"加法"}},
    };
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        QStringList window;
        std::vector<std::string> utf8;
        for (const std::u16string& line : file.lines) {
            window.append(app::toUi(line));
            utf8.push_back(eval::toUtf8(line));
        }
        EXPECT_EQ(app::ReadExpressionLines(QByteArray::fromStdString(file.bytes)), window);
        EXPECT_EQ(cliReads(file.bytes), utf8);
    }
}

// --encoding still decides on the command line, mark or no mark.
TEST_F(TextCodec, EncodingOptionOverridesTheRecognition) {
    EXPECT_EQ(cliReads("\xE5\x8A\xA0\xE6\xB3\x95\n", {"--encoding", "gbk"}), std::vector<std::string>{"鍔犳硶"});
    EXPECT_EQ(cliReads("\xEF\xBB\xBF" "1\n", {"--encoding", "gbk"}), std::vector<std::string>{"锘\xEF\xBF\xBD" "1"});
    EXPECT_EQ(cliReads("\xEF\xBB\xBF" "1\n", {"--encoding", "utf-8"}), std::vector<std::string>{"1"});
    EXPECT_EQ(cliReads("3\xA1\xC1" "4\n", {"--encoding", "utf-8"}), std::vector<std::string>{"3\xEF\xBF\xBD\xEF\xBF\xBD" "4"});
}

} // namespace
