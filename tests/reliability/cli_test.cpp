// velmora-cli end to end with hostile files and failing targets: the results file on a full
// device, under a regular file or on a folder; expression files that are binary, broken GBK,
// NUL bytes, one 10 MB line, a folder or a device. Each run ends with its defined exit status
// and messages, the answers already given stay on standard output, and nothing else changes.

#include "clirun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using clitest::CliRun;
using clitest::Quoted;
using clitest::Slurp;

void Spit(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool IsCharacterDevice(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0 && S_ISCHR(info.st_mode);
}

// Reproducible noise without Ctrl+Z, which would end the file early.
std::string Noise(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned state = seed;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
        if (byte == '\x1A')
            byte = '\x1B';
    }
    return bytes;
}

class CliReliability : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("velmora-reliability-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "run");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    CliRun run(const std::vector<std::string>& args) { return clitest::RunCli(m_dir / "run", args, "/dev/null"); }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            if (entry.path().filename() != "run")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

// The answers are printed, the failure is reported with the system's reason, the exit status
// is 2, and the target and its folder are as they were.
TEST_F(CliReliability, ResultsWriteFailures) {
    struct Row {
        const char* name;
        std::string target;
        const char* reason;
    };
    Spit(m_dir / "plain", "kept");
    fs::create_directory(m_dir / "folder.txt");
    const Row rows[] = {
        {"full device", "/dev/full", "No space left on device"},
        {"under a regular file", (m_dir / "plain/results.txt").string(), "Not a directory"},
        {"a folder", (m_dir / "folder.txt").string(), "Is a directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.target == "/dev/full" && !IsCharacterDevice("/dev/full")) {
            ADD_FAILURE() << "no /dev/full here";
            continue;
        }
        const CliRun r = run({"--results", row.target, "1+2", "2*3"});
        EXPECT_EQ(r.status, 2);
        // What cannot be made is refused before the first answer; a full device takes the
        // answers and fails on writing the results.
        EXPECT_EQ(r.out, row.target == "/dev/full" ? "3.00\n6.00\n" : "");
        EXPECT_NE(r.err.find("无法写入结果文件"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
        EXPECT_EQ(entries(), (std::vector<std::string>{"folder.txt", "plain"}));
        EXPECT_EQ(Slurp(m_dir / "plain"), "kept");
        EXPECT_TRUE(fs::is_empty(m_dir / "folder.txt"));
    }
    EXPECT_TRUE(IsCharacterDevice("/dev/full"));
}

// A script may read the results from a FIFO: it is written in place (the window refuses one).
TEST_F(CliReliability, ResultsIntoAPipe) {
    const fs::path fifo = m_dir / "results.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = Slurp(fifo); });
    const CliRun r = run({"--results", fifo.string(), "1+2", "2*3"});
    // Should the program not have opened the FIFO, this lets the reader go instead of hanging.
    const int unblock = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0)
        ::close(unblock);
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "3.00\n6.00\n");
    EXPECT_EQ(got, "1+2=3.00\r\n2*3=6.00\r\n");
    EXPECT_EQ(entries(), std::vector<std::string>{"results.fifo"});
}

TEST_F(CliReliability, BrokenExpressionFiles) {
    struct Row {
        const char* name;
        std::string bytes;
        const char* out;
        int status;
    };
    const Row rows[] = {
        {"invalid GBK",
         std::string("\x81\x30+1\n1+2\xFF\n\xFE\n3\xA1\xC1"
                     "4\n"),
         "\n\n\n12.00\n", 1},
        {"NUL bytes",
         std::string("1+\0"
                     "2\n\0\n5\0\n6\n",
                     12),
         "\n\n\n6.00\n", 1},
        {"one 10 MB line",
         [] {
             std::string line;
             for (int i = 0; i < 5'000'000; ++i)
                 line += "1+";
             return line + "1\r\n";
         }(),
         "5000001.00\n", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Spit(m_dir / "list.txt", row.bytes);
        const CliRun r = run({"--file", (m_dir / "list.txt").string()});
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_EQ(r.out, row.out);
        EXPECT_EQ(Slurp(m_dir / "list.txt"), row.bytes);
    }
}

// Every non-empty line gets one answer line, empty for a failure, and one message.
TEST_F(CliReliability, BinaryExpressionFile) {
    const std::string bytes = Noise(256 * 1024, 6);
    Spit(m_dir / "binary.txt", bytes);
    std::size_t nonEmpty = 0;
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);)
        nonEmpty += line.find_first_not_of('\r') != std::string::npos ? 1 : 0;
    const CliRun r = run({"--file", (m_dir / "binary.txt").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_GT(nonEmpty, 500u);
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), std::ptrdiff_t(nonEmpty));
    EXPECT_NE(r.err.find("算式不符合要求，请检查算式！"), std::string::npos);
}

// Only regular files and pipes are read: a device may never end (/dev/zero is one endless
// line), so devices are refused, /dev/null with them; a folder is refused too.
TEST_F(CliReliability, NotARegularExpressionFile) {
    fs::create_directory(m_dir / "folder");
    struct Row {
        std::string path;
        const char* reason;
    };
    const Row rows[] = {
        {(m_dir / "folder").string(), "Is a directory"},
        {"/dev/zero", "不是普通文件"},
        {"/dev/null", "不是普通文件"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        if (row.path.starts_with("/dev/") && !IsCharacterDevice(row.path.c_str())) {
            ADD_FAILURE() << "no such device here";
            continue;
        }
        const CliRun r = run({"--file", row.path});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("无法读取算式文件"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(row.reason), std::string::npos) << r.err;
    }
}

// A pipe still works as an expression file (process substitution, /dev/stdin).
TEST_F(CliReliability, PipeAsExpressionFile) {
    const std::string command = "printf '1+2\\n3*4\\n' | " + Quoted(VELMORA_CLI) + " --file /dev/stdin >" +
                                Quoted((m_dir / "run/out").string()) + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(Slurp(m_dir / "run/out"), "3.00\n12.00\n");
}

} // namespace
