// End-to-end runs of velmora-cli: arguments, standard input, files, JSON, results, exit status.
#include "clirun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

using clitest::CliRun;
using clitest::Slurp;

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("velmora-cli-test-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    CliRun run(const std::vector<std::string>& args, const std::string& input = "", const std::string& stdoutTarget = "") {
        const fs::path in = m_dir / "stdin";
        std::ofstream(in, std::ios::binary) << input;
        return clitest::RunCli(m_dir, args, in, stdoutTarget);
    }

    // Runs a bash pipeline with the program's path in $CLI; returns its exit status.
    int shell(const std::string& script) {
        const std::string command = "CLI=" + clitest::Quoted(VELMORA_CLI) + " bash -c " + clitest::Quoted(script);
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path m_dir;
};

TEST_F(CliTest, ArgumentsOneLineEach) {
    const CliRun r = run({"{[(1+2)*3]^2}/4+sin30", "-p", "0", "2*3"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "19\n6\n"); // the precision holds for every expression of the run
    EXPECT_EQ(run({"{[(1+2)*3]^2}/4+sin30"}).out, "19.26\n");
    EXPECT_EQ(run({"-p", "0", "2*3"}).out, "6\n");
    EXPECT_EQ(run({"--general", "1/3*3"}).out, "0.999999999999999\n");
    EXPECT_EQ(run({"-2^2", "--", "-cos0"}).out, "4.00\n-1.00\n");
}

TEST_F(CliTest, FailuresKeepOutputAligned) {
    const CliRun r = run({"1+2", "1+", "(1+2", "1/0", "21!"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "3.00\n\n\n0.00\n0.00\n");
    EXPECT_EQ(r.err,
              "算式不符合要求，请检查算式！\n"
              "算式中的小括号不匹配，请检查！\n"
              "注意：出现除数为0的情况！请检查算式！\n"
              "阶乘不能超过20！\n");
}

// A usage error names its fault on one line and points to the help, on standard error only.
TEST_F(CliTest, UsageErrors) {
    struct Row {
        std::vector<std::string> args;
        const char* fault;
        const char* help;
    };
    const Row rows[] = {
        {{"-p", "19", "1"}, "精度必须是 0 到 18 的整数", "velmora-cli --help"},
        {{"-p", "-1", "1"}, "精度必须是 0 到 18 的整数", "velmora-cli --help"},
        {{"-p"}, "精度必须是 0 到 18 的整数", "velmora-cli --help"},
        {{"--bogus", "1"}, "未知选项：--bogus", "velmora-cli --help"},
        {{"--encoding", "latin1"}, "未知编码：latin1", "velmora-cli --help"},
        {{"--file"}, "--file 需要文件名", "velmora-cli --help"},
        {{"--file", "x.txt", "1+1"}, "--file 不能与命令行算式同时使用", "velmora-cli --help"},
        {{"words", "--bogus"}, "未知选项：--bogus", "velmora-cli words --help"},
        {{"base"}, "base 需要进制", "velmora-cli base --help"},
        {{"base", "7", "1"}, "进制必须是 2、8、10、16 或 32", "velmora-cli base --help"},
    };
    for (const Row& row : rows) {
        const std::string name = row.args[0] + (row.args.size() > 1 ? " " + row.args[1] : "");
        const CliRun r = run(row.args);
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << name << ": " << r.err;
        EXPECT_EQ(r.err.rfind("velmora-cli: ", 0), 0u) << name;
        EXPECT_NE(r.err.find(row.fault), std::string::npos) << name << ": " << r.err;
        EXPECT_NE(r.err.find(std::string("“") + row.help + "”"), std::string::npos) << name << ": " << r.err;
    }
    const CliRun missing = run({"--file", "/nonexistent/velmora.txt"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "velmora-cli: 无法读取算式文件 /nonexistent/velmora.txt：No such file or directory\n");
}

TEST_F(CliTest, VersionAndHelp) {
    for (const char* option : {"--version", "-V"}) {
        const CliRun r = run({option, "1+1"});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_EQ(r.out, "velmora-cli 1.5\n") << option;
        EXPECT_EQ(r.err, "") << option;
    }
    struct Row {
        std::vector<std::string> args;
        const char* usage;
    };
    const Row rows[] = {
        {{"--help"}, "用法：\n  velmora-cli [选项] [算式...]"},
        {{"-h"}, "用法：\n  velmora-cli [选项] [算式...]"},
        {{"words", "--help"}, "用法：velmora-cli words [--json] [--] 文本...\n"},
        {{"words", "--json", "-h", "1"}, "用法：velmora-cli words [--json] [--] 文本...\n"},
        {{"base", "--help"}, "用法：velmora-cli base 进制 [--] 文本...\n"},
        {{"base", "-h"}, "用法：velmora-cli base 进制 [--] 文本...\n"},
    };
    for (const Row& row : rows) {
        const CliRun r = run(row.args);
        EXPECT_EQ(r.status, 0) << row.args[0];
        EXPECT_EQ(r.out.rfind(row.usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    // After "--" a text is a text again: "--help" is worded as the text it is.
    EXPECT_EQ(run({"words", "--", "--help"}).status, 1);
}

// "-" names standard input for --file (read by the file rules) and standard output for
// --results (which then carries the results file alone).
TEST_F(CliTest, DashNamesTheStandardStreams) {
    const CliRun file = run({"--file", "-"}, "1+2\n\n3\xa1\xc1" "4\r\n\x1A" "5\n");
    EXPECT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, "3.00\n12.00\n");
    EXPECT_EQ(run({"--file=-", "-p0"}, "7\n").out, "7\n");

    const CliRun results = run({"--results", "-", "1=", "x", "", "3×4"});
    EXPECT_EQ(results.status, 1);
    EXPECT_EQ(results.out, "1=1.00\r\n3\xa1\xc1" "4=12.00\r\n");
    EXPECT_EQ(results.err, "算式不符合要求，请检查算式！\n");
    EXPECT_FALSE(fs::exists(m_dir / "-"));
    EXPECT_EQ(run({"--json", "--results=-", "2"}).out, "2=2.00\r\n");
}

TEST_F(CliTest, StandardInputLineByLine) {
    const CliRun r = run({}, "1+2=\n\n3×4\r\n(1+2\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "3.00\n\n12.00\n\n");
    EXPECT_EQ(r.err, "第4行：算式中的小括号不匹配，请检查！\n");
}

// Blank inputs get an empty answer line of their own and fail nothing, so answer n belongs to
// input n; an expression file keeps skipping its empty lines (GbkExpressionFile).
TEST_F(CliTest, BlankInputsKeepAnswersAligned) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        std::string out;
    };
    const Row rows[] = {
        {"standard input", {}, "1+1\n\n \t\n2*3", "2.00\n\n\n6.00\n"},
        {"arguments", {"1+1", "", "  ", "2*3"}, "", "2.00\n\n\n6.00\n"},
        {"only blank", {""}, "", "\n"},
        {"json", {"--json", "", " "}, "",
         "{\"expression\":\"\",\"status\":\"empty\",\"result\":null,\"value\":null,\"notices\":[],\"message\":null}\n"
         "{\"expression\":\" \",\"status\":\"empty\",\"result\":null,\"value\":null,\"notices\":[],\"message\":null}\n"},
    };
    for (const Row& row : rows) {
        const CliRun r = run(row.args, row.input);
        EXPECT_EQ(r.status, 0) << row.name;
        EXPECT_EQ(r.out, row.out) << row.name;
        EXPECT_EQ(r.err, "") << row.name;
    }
}

TEST_F(CliTest, GbkExpressionFile) {
    const CliRun r = run({"--file", VELMORA_CLI_FIXTURES "/expressions-gbk.txt"});
    // Lines: 1+2=, empty, 3×4 (GBK), (1+2, spaces, 1/0, "5\r6" (the lone CR dropped), then Ctrl+Z.
    EXPECT_EQ(r.out, "3.00\n12.00\n\n\n0.00\n56.00\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "第4行：算式中的小括号不匹配，请检查！\n"
              "第5行：算式不符合要求，请检查算式！\n"
              "第6行：注意：出现除数为0的情况！请检查算式！\n");
}

TEST_F(CliTest, EncodingOverride) {
    const fs::path file = m_dir / "utf8.txt";
    std::ofstream(file, std::ios::binary) << "3×4\n";
    EXPECT_EQ(run({"--file", file.string(), "--encoding", "utf-8"}).out, "12.00\n");
    EXPECT_EQ(run({"--encoding", "gbk"}, "3\xa1\xc1" "4\n").out, "12.00\n");
}

TEST_F(CliTest, Json) {
    const CliRun r = run({"--json", "1/0", "(1+2", "x"});
    EXPECT_EQ(r.out,
              "{\"expression\":\"1/0\",\"status\":\"ok\",\"result\":\"0.00\",\"value\":\"0\","
              "\"notices\":[\"注意：出现除数为0的情况！请检查算式！\"],\"message\":null}\n"
              "{\"expression\":\"(1+2\",\"status\":\"brackets\",\"result\":null,\"value\":null,"
              "\"notices\":[],\"message\":\"算式中的小括号不匹配，请检查！\"}\n"
              "{\"expression\":\"x\",\"status\":\"error\",\"result\":null,\"value\":null,"
              "\"notices\":[],\"message\":\"算式不符合要求，请检查算式！\"}\n");
}

TEST_F(CliTest, ResultsFileIsGbkWithCrLfOldestFirst) {
    const fs::path results = m_dir / "results.txt";
    std::ofstream(results) << "old content";
    const CliRun r = run({"--results", results.string(), "1=", "x", "3×4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(Slurp(results), "1=1.00\r\n3\xa1\xc1" "4=12.00\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 4) << "no temporary left";
}

TEST_F(CliTest, ResultsFileFailuresAreReported) {
    for (const char* path : {"/dev/full", "/nonexistent-folder/results.txt"}) {
        const CliRun r = run({"--results", path, "1"});
        EXPECT_EQ(r.status, 2) << path;
        // A file that cannot be made stops the run before the first answer; a device that
        // fails on writing, after the answers.
        EXPECT_EQ(r.out, std::string(path) == "/dev/full" ? "1.00\n" : "") << path;
        EXPECT_NE(r.err.find("无法写入结果文件"), std::string::npos) << path;
    }
}

TEST_F(CliTest, ResultsFileThroughALinkReplacesTheTarget) {
    const fs::path target = m_dir / "target.txt";
    std::ofstream(target) << "old";
    fs::create_symlink(target, m_dir / "link.txt");
    EXPECT_EQ(run({"--results", (m_dir / "link.txt").string(), "2"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.txt"));
    EXPECT_EQ(Slurp(target), "2=2.00\r\n");
}

// Lost answers are never a success: every kind of run on a full disk says why and exits 2.
TEST_F(CliTest, FullOutputIsReported) {
    const fs::path list = m_dir / "list.txt";
    std::ofstream(list) << "1+2\n3\n";
    const std::vector<std::vector<std::string>> runs = {
        {"1+2"},
        {"--json", "1", "2"},
        {"--file", list.string()},
        {},
        {"words", "12"},
        {"base", "16", "FF"},
        {"--help"},
    };
    for (const std::vector<std::string>& args : runs) {
        const std::string name = args.empty() ? "standard input" : args[0];
        const CliRun r = run(args, "1+1\n2\n", "/dev/full");
        EXPECT_EQ(r.status, 2) << name;
        EXPECT_EQ(r.err, "velmora-cli: 写入标准输出失败：No space left on device\n") << name;
    }
}

// The results file is not written when the answers could not be: the earlier one stays.
TEST_F(CliTest, FullOutputKeepsTheEarlierResultsFile) {
    const fs::path results = m_dir / "results.txt";
    std::ofstream(results) << "old";
    EXPECT_EQ(run({"--results", results.string(), "1"}, "", "/dev/full").status, 2);
    EXPECT_EQ(Slurp(results), "old");
}

// A reader that stops early ends the run quietly: killed by SIGPIPE like any filter, or, when
// SIGPIPE is ignored, at the first write that finds the pipe closed.
TEST_F(CliTest, ClosedPipeEndsQuietly) {
    const std::string dir = clitest::Quoted(m_dir.string());
    // 30,000 answers do not fit the pipe's buffer, so the program still writes after head left.
    const std::string feed = "{ yes 1+1 | head -n 30000; } 2>/dev/null | ";
    EXPECT_EQ(shell("set -o pipefail; cd " + dir + "; " + feed + "\"$CLI\" 2>err | head -n 1 >out"), 141);
    EXPECT_EQ(Slurp(m_dir / "out"), "2.00\n");
    EXPECT_EQ(Slurp(m_dir / "err"), "");
    EXPECT_EQ(shell("cd " + dir + "; trap '' PIPE; " + feed + "{ \"$CLI\" 2>err; echo $? >status; } | head -n 1 >out"), 0);
    EXPECT_EQ(Slurp(m_dir / "out"), "2.00\n");
    EXPECT_EQ(Slurp(m_dir / "err"), "");
    EXPECT_EQ(Slurp(m_dir / "status"), "2\n");
}

// A closed standard output loses the answers: reported like a full disk. A run that writes
// nothing loses nothing.
TEST_F(CliTest, ClosedStandardOutput) {
    const std::string dir = clitest::Quoted(m_dir.string());
    EXPECT_EQ(shell("cd " + dir + "; \"$CLI\" 1+2 >&- 2>err"), 2);
    EXPECT_EQ(Slurp(m_dir / "err"), "velmora-cli: 写入标准输出失败：Bad file descriptor\n");
    EXPECT_EQ(shell("cd " + dir + "; : >empty.txt; \"$CLI\" --file empty.txt >&- 2>err"), 0);
    EXPECT_EQ(Slurp(m_dir / "err"), "");
}

} // namespace

// The results file, or an output that grows, is never the file being read: whatever path
// names it, the run is refused before anything is written and the input stays as it was.
TEST_F(CliTest, TheInputIsNeverTheOutput) {
    const std::string list = "1+2\r\n3*4\r\n";
    struct Row {
        const char* name;
        std::string script; // run in the test's folder, with $CLI the program
    };
    const Row rows[] = {
        {"the same path", "\"$CLI\" --file in.txt --results in.txt"},
        {"a link to it", "ln -s in.txt link.txt; \"$CLI\" --file in.txt --results link.txt"},
        {"a hard link to it", "ln in.txt hard.txt; \"$CLI\" --file hard.txt --results in.txt"},
        {"--file - fed from it", "\"$CLI\" --file - --results in.txt <in.txt"},
        {"standard input fed from it", "\"$CLI\" --results ./in.txt <in.txt"},
        {"output appended to it", "\"$CLI\" --file in.txt >>in.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "in.txt", std::ios::binary) << list;
        EXPECT_EQ(shell("cd '" + m_dir.string() + "'; " + row.script + " 2>err"), 2);
        EXPECT_EQ(Slurp(m_dir / "in.txt"), list);
        EXPECT_NE(Slurp(m_dir / "err").find("正在读取的算式文件"), std::string::npos) << Slurp(m_dir / "err");
    }
}

// An argument of "-" and a letter is an option unless a function name follows the "-": a typo
// is a usage error, not an expression that fails.
TEST_F(CliTest, DashAndALetterIsAnOptionUnlessAFunctionFollows) {
    struct Row {
        const char* argument;
        int status;
        const char* out;
    };
    const Row rows[] = {
        {"-sin1", 0, "-0.84\n"},   {"-ln2", 0, "-0.69\n"},  {"-log2,8", 0, "-3.00\n"},
        {"-arctan1", 0, "-0.79\n"}, {"-2^2", 0, "4.00\n"},   {"-(1+2)", 0, "-3.00\n"},
        {"-e", 2, ""},              {"-E5", 2, ""},          {"-P", 2, ""},
        {"-v", 2, ""},              {"-help", 2, ""},        {"-version", 2, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.argument);
        const CliRun r = run({row.argument});
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_EQ(r.out, row.out);
        if (row.status == 2) {
            EXPECT_EQ(r.err, std::string("velmora-cli: 未知选项：") + row.argument +
                                 "\n请运行“velmora-cli --help”查看用法。\n");
        }
    }
}

// A notice leaves the stand-in result on standard output but fails the run, for arguments,
// standard input and files alike.
TEST_F(CliTest, NoticesFailTheRun) {
    struct Row {
        const char* name;
        std::vector<std::string> args;
        std::string input;
        const char* out;
    };
    const Row rows[] = {
        {"division by zero", {"1/0"}, "", "0.00\n"},
        {"factorial range", {"171!"}, "", "0.00\n"},
        {"beside a clean one", {"1+1", "5/0"}, "", "2.00\n0.00\n"},
        {"standard input", {}, "2*3\n1/0\n", "6.00\n0.00\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CliRun r = run(row.args, row.input);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, row.out);
        EXPECT_FALSE(r.err.empty());
    }
    EXPECT_EQ(run({"1+1"}).status, 0);
}
