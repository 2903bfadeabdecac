// velmora-cli's expression file and results file on failing system calls: every step of
// reading the file (open, read, close) and of replacing the results file (open, write, flush,
// naming, close, rename) fails in turn with a full disk, a refused permission, an input/output error
// and an exhausted descriptor table. Each time the run ends with exit status 2 and the error's
// text, an earlier results file is as it was, no temporary file or descriptor is left, and the
// next run works.

#include "cli/calculator.h"
#include "faultycalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using faults::Call;

struct Fault {
    Call call;
    int error;
};

std::string Name(const testing::TestParamInfo<Fault>& info) {
    return std::string(faults::CallName(info.param.call)) + "_" + std::to_string(info.param.error);
}

std::vector<Fault> Faults(std::initializer_list<Call> calls) {
    std::vector<Fault> all;
    for (const Call call : calls)
        for (const int error : {ENOSPC, EACCES, EIO, EMFILE})
            all.push_back({call, error});
    return all;
}

void Spit(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CliFaults : public testing::TestWithParam<Fault> {
  protected:
    void SetUp() override {
        std::string name = "velmora-cli-faults-" + std::to_string(::getpid()) + "-" +
                           testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_dir = fs::temp_directory_path() / name;
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_list = m_dir / "list.txt";
        m_results = m_dir / "results.txt";
        Spit(m_list, "1+2\r\n3*4\r\n");
        Spit(m_results, kEarlier);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    int Run() {
        cli::CalculatorOptions options;
        options.file = m_list.string();
        options.resultsFile = m_results.string();
        m_out.str("");
        m_err.str("");
        return cli::RunCalculator(options, STDIN_FILENO, m_out, m_err, m_calls);
    }

    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // With the fault gone the same run works and replaces the results file.
    void ExpectNextRunWorks() {
        m_calls.heal();
        EXPECT_EQ(Run(), cli::kAllSucceeded) << m_err.str();
        EXPECT_EQ(m_out.str(), "3.00\n12.00\n");
        EXPECT_EQ(Slurp(m_results), "1+2=3.00\r\n3*4=12.00\r\n");
        EXPECT_EQ(Entries(), (std::vector<std::string>{"list.txt", "results.txt"}));
        EXPECT_EQ(m_calls.openDescriptors(), 0);
    }

    static constexpr const char* kEarlier = "9=9.00\r\n";
    fs::path m_dir, m_list, m_results;
    faults::FaultyCalls m_calls;
    std::ostringstream m_out, m_err;
};

class ResultsFileFaults : public CliFaults {};
class ExpressionFileFaults : public CliFaults {};

TEST_P(ResultsFileFaults, ReportedAndEarlierFileKept) {
    // The expression file is read first, through the same calls: the fault is the results
    // file's own step, so count the reading's open and close.
    const Fault fault = GetParam();
    const int occurrence = fault.call == Call::Open || fault.call == Call::Close ? 2 : 1;
    m_calls.fail(fault.call, fault.error, occurrence);
    EXPECT_EQ(Run(), cli::kUsageOrInput);
    EXPECT_TRUE(m_calls.fired());
    // The results file is opened before the first answer; the rest fails after the answers.
    EXPECT_EQ(m_out.str(), fault.call == Call::Open ? "" : "3.00\n12.00\n");
    EXPECT_EQ(m_err.str(), "velmora-cli: 无法写入结果文件 " + m_results.string() + "：" +
                               std::strerror(fault.error) + "\n");
    EXPECT_EQ(Slurp(m_results), kEarlier);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"list.txt", "results.txt"}));
    EXPECT_EQ(m_calls.openDescriptors(), 0);
    ExpectNextRunWorks();
}

INSTANTIATE_TEST_SUITE_P(EachStep, ResultsFileFaults,
                         testing::ValuesIn(Faults({Call::Open, Call::Write, Call::Fsync, Call::Link,
                                                   Call::Close, Call::Rename})),
                         Name);

TEST_P(ExpressionFileFaults, ReportedAndResultsFileKept) {
    const Fault fault = GetParam();
    m_calls.fail(fault.call, fault.error);
    EXPECT_EQ(Run(), cli::kUsageOrInput);
    EXPECT_TRUE(m_calls.fired());
    const std::string why = std::strerror(fault.error);
    switch (fault.call) {
    case Call::Open:
        EXPECT_EQ(m_out.str(), "");
        EXPECT_EQ(m_err.str(), "velmora-cli: 无法读取算式文件 " + m_list.string() + "：" + why + "\n");
        break;
    case Call::Read:
        EXPECT_EQ(m_out.str(), "");
        EXPECT_EQ(m_err.str(), "velmora-cli: 读取输入失败：" + why + "\nvelmora-cli: 输入未能读完，结果文件 " +
                                   m_results.string() + " 未写出\n");
        break;
    default: // close: every line was read and answered, but the read is not known to be whole
        EXPECT_EQ(m_out.str(), "3.00\n12.00\n");
        EXPECT_EQ(m_err.str(), "velmora-cli: 读取输入失败：" + why + "\nvelmora-cli: 输入未能读完，结果文件 " +
                                   m_results.string() + " 未写出\n");
        break;
    }
    EXPECT_EQ(Slurp(m_results), kEarlier);
    EXPECT_EQ(Slurp(m_list), "1+2\r\n3*4\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"list.txt", "results.txt"}));
    EXPECT_EQ(m_calls.openDescriptors(), 0);
    ExpectNextRunWorks();
}

INSTANTIATE_TEST_SUITE_P(EachStep, ExpressionFileFaults,
                         testing::ValuesIn(Faults({Call::Open, Call::Read, Call::Close})), Name);

} // namespace

namespace {

// A file system without unnamed files (O_TMPFILE answered with EOPNOTSUPP, as some network and
// FUSE file systems answer): the results file goes through a named hidden temporary instead,
// and the folder ends as cleanly.
TEST_F(CliFaults, FolderWithoutUnnamedFiles) {
    m_calls.fail(Call::Open, EOPNOTSUPP, 2); // the expression file's open comes first
    EXPECT_EQ(Run(), cli::kAllSucceeded) << m_err.str();
    EXPECT_TRUE(m_calls.fired());
    EXPECT_EQ(Slurp(m_results), "1+2=3.00\r\n3*4=12.00\r\n");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"list.txt", "results.txt"}));
    EXPECT_EQ(m_calls.openDescriptors(), 0);
}

} // namespace
