// The file layer's streams: an expression file read a piece at a time from a pipe gives the
// lines of the whole file decoded at once (the regular-file path is fuzzed against the same
// rule), and a replacement leaves nothing but the old file or the complete new one.

#include "fileio/expressionreader.h"
#include "fileio/replacement.h"
#include "fileio/textcodec.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ManyAsciiLines() {
    std::string lines;
    for (int i = 0; i < 30000; ++i)
        lines += "1+" + std::to_string(i) + "\r\n";
    return lines; // well beyond what a pipe holds, so the look-ahead must keep it aside
}

struct Input {
    const char* name;
    std::string bytes;
};

// Several inputs put the byte that settles the encoding where a reader working in pieces meets it
// late, cut short or behind Ctrl+Z. Literals are split after an escape, as in "\xC1" "4", because
// a hex escape takes all the hex digits that follow and would swallow the 4.
std::vector<Input> Inputs() {
    const std::string many = ManyAsciiLines();
    return {
        {"ascii only", "1+2=\n\n3*4\r\n(1+2"},
        {"gbk signs", "3\xA1\xC1" "4\r\n8\xA1\xC2" "2\r\n"},
        {"utf-8 text", "1+2\n\xE5\x8A\xA0\xE6\xB3\x95\n"},
        {"byte order mark", "\xEF\xBB\xBF" "1+2\r\n3\n"},
        {"byte order mark alone", "\xEF\xBB\xBF"},
        {"utf-8 until a late bad byte", "\xE5\x8A\xA0\n" + many + "\xFF\n"},
        {"utf-8 all the way down", "\xE5\x8A\xA0\n" + many + "\xE6\xB3\x95"},
        {"character cut off at the end", "\xE5\x8A\xA0\n\xE6\xB3"},
        {"ctrl+z hides a bad byte", "\xE5\x8A\xA0\n2\x1A\xFF\n"},
        {"cr inside a character", "\xE5\x8A\r\xA0\n"},
    };
}

// Feeds `bytes` into a pipe from a thread of its own and reads the lines back.
std::vector<std::u16string> ThroughPipe(const std::string& bytes, std::size_t chunk, int* error) {
    int ends[2];
    EXPECT_EQ(::pipe(ends), 0);
    // Writing needs a thread of its own: write blocks once the pipe is full, so sending a long
    // input before reading would hang. The reference to bytes stays valid because the thread is
    // joined before the function returns.
    std::thread writer([&bytes, fd = ends[1]] {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    std::vector<std::u16string> lines;
    {
        // The inner block ends the reader's life before this function closes ends[0].
        fileio::ExpressionReader reader(fileio::HostSystemCalls(), chunk);
        EXPECT_EQ(reader.adopt(ends[0]), 0);
        std::u16string line;
        while (reader.next(line))
            lines.push_back(line);
        *error = reader.error();
    }
    ::close(ends[0]);
    // The join comes after the read end is closed; had the reader stopped early, a writer blocked
    // on a full pipe would otherwise keep it waiting for ever.
    writer.join();
    return lines;
}

// The whole-file decoder supplies the expected lines, so this pins agreement between the two. Full
// pieces of three bytes cut characters apart: "1+2\n\xE5\x8A\xA0" comes as "1+2", then
// "\n\xE5\x8A", which leaves \xA0 for the next piece.
TEST(ExpressionReader, PipeReadsAsTheWholeFile) {
    for (const Input& input : Inputs()) {
        const std::vector<std::u16string> whole = fileio::DecodeExpressionFile(input.bytes);
        for (const std::size_t chunk : {std::size_t(1), std::size_t(3), fileio::ExpressionReader::kChunk}) {
            if (chunk == 1 && input.bytes.size() > 10000)
                continue; // a byte a time through half a megabyte proves nothing more
            SCOPED_TRACE(std::string(input.name) + ", pieces of " + std::to_string(chunk));
            int error = -1;
            const std::vector<std::u16string> lines = ThroughPipe(input.bytes, chunk, &error);
            EXPECT_EQ(error, 0);
            EXPECT_EQ(lines.size(), whole.size());
            EXPECT_TRUE(lines == whole);
        }
    }
}

// One reader serves all three calls, so a refused open must leave it ready for another. The
// refusal has to be open's own result: /dev/zero gives bytes without end, and the system call
// itself opens a directory for reading.
TEST(ExpressionReader, RefusesWhatNeverEnds) {
    fileio::ExpressionReader reader;
    EXPECT_EQ(reader.open("/dev/zero"), ENODEV);
    EXPECT_EQ(reader.open("/"), EISDIR);
    EXPECT_EQ(reader.open("/nonexistent/list.txt"), ENOENT);
}

class Replacement : public testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests running at the same time apart; the removal that
        // follows clears what an earlier process with the same id may have left.
        m_dir = fs::temp_directory_path() /
                ("velmora-replacement-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Names starting with a dot are listed too, so a leftover temporary shows up. The iterator's
    // order is unspecified, hence the sort.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

TEST_F(Replacement, NothingButTheOldFileUntilCommitted) {
    const fs::path target = m_dir / "results.txt";
    Spit(target, "old");
    fileio::FileReplacement replacement;
    ASSERT_EQ(replacement.begin(target.string()), 0);
    for (int i = 0; i < 20000; ++i) // several buffers' worth already on the disk
        ASSERT_EQ(replacement.write("1+1=2.00\r\n"), 0);
    EXPECT_EQ(Entries(), std::vector<std::string>{"results.txt"});
    EXPECT_EQ(Slurp(target), "old");
    ASSERT_EQ(replacement.commit(), 0);
    EXPECT_EQ(Slurp(target).size(), 200000u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"results.txt"});
}

TEST_F(Replacement, AbandonedLeavesTheOldFile) {
    const fs::path target = m_dir / "results.txt";
    Spit(target, "old");
    {
        // Leaving this block without a commit runs the destructor, which must drop the new bytes
        // and leave no temporary.
        fileio::FileReplacement replacement;
        ASSERT_EQ(replacement.begin(target.string()), 0);
        ASSERT_EQ(replacement.write("new"), 0);
    }
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(Entries(), std::vector<std::string>{"results.txt"});
}

TEST_F(Replacement, LinksStayLinks) {
    struct Row {
        const char* name;
        bool targetExists;
    };
    for (const Row row : {Row{"live link", true}, Row{"dangling link", false}}) {
        SCOPED_TRACE(row.name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "real");
        const fs::path target = m_dir / "real" / "results.txt";
        if (row.targetExists)
            Spit(target, "old");
        // The link is relative, so it must be resolved from its own directory, not the working
        // directory. In the dangling row the write has to create real/results.txt.
        fs::create_symlink("real/results.txt", m_dir / "link.txt");
        ASSERT_EQ(fileio::ReplaceFile(fileio::HostSystemCalls(), (m_dir / "link.txt").string(), "new"), 0);
        EXPECT_TRUE(fs::is_symlink(m_dir / "link.txt"));
        EXPECT_EQ(Slurp(target), "new");
        EXPECT_EQ(Entries(), (std::vector<std::string>{"link.txt", "real"}));
    }
}

TEST_F(Replacement, StaleTemporariesOfOursAreRemoved) {
    // A writer that was killed: a process that has ended.
    const pid_t gone = ::fork();
    // The child leaves by _exit, which skips exit handlers and the flushing of stdio buffers
    // copied from the test process. Once reaped, its id is free.
    if (gone == 0)
        ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = ".results.txt.velmora-" + std::to_string(gone) + "-abc.tmp";
    const std::string live = ".results.txt.velmora-" + std::to_string(::getpid()) + "-def.tmp";
    // Only the first name carries the id of an ended process. The second holds this process's id,
    // the third has no number and keep.tmp lacks the prefix, so those three must survive.
    for (const std::string& name : {stale, live, std::string(".results.txt.velmora-x.tmp"), std::string("keep.tmp")})
        Spit(m_dir / name, "part");
    ASSERT_EQ(fileio::ReplaceFile(fileio::HostSystemCalls(), (m_dir / "results.txt").string(), "new"), 0);
    std::vector<std::string> expected{live, ".results.txt.velmora-x.tmp", "keep.tmp", "results.txt"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Entries(), expected);
}

} // namespace
