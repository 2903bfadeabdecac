// One converter for expression and results files: the edge bytes of GBK read the same in the
// file layer, in the window's import and in velmora-cli --file, and each text is written the
// same by the window's results file and the command line's (fileio::Encode).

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

} // namespace
