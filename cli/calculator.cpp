#include "cli/calculator.h"

#include "eval/evaluator.h"

#include <nlohmann/json.hpp>

#include "fileio/expressionreader.h"
#include "fileio/replacement.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <ostream>
#include <sys/stat.h>

namespace cli {

namespace {

using eval::toUtf8;

struct RecordingSink final : eval::NoticeSink {
    std::vector<std::u16string> texts;
    void notice(std::u16string_view text, std::u16string_view) override { texts.emplace_back(text); }
};

std::string lineLabel(long line) { return line > 0 ? "第" + std::to_string(line) + "行：" : std::string(); }

bool isBlank(std::u16string_view text) {
    return text.find_first_not_of(u" \t\v\f") == std::u16string_view::npos;
}

class Session {
public:
    // `lines` is the standard input being answered, if it is: answers go out once no more of
    // it is waiting. `results` takes each line of the results file as it comes.
    Session(const CalculatorOptions& options, std::ostream& out, std::ostream& err, const LineSource* lines,
            std::function<void(std::string_view)> results)
        : m_options(options), m_out(out), m_err(err), m_lines(lines), m_results(std::move(results)) {}

    // line is 0 for command-line arguments.
    void compute(const std::u16string& typed, long line) {
        // An expression file skips its empty lines before they get here and computes a line of
        // spaces as the window does; an argument or a line typed or piped in gets an answer line
        // of its own even when blank, so the answers stay aligned with the inputs.
        if (!m_options.file && isBlank(typed)) {
            answerBlank(typed);
            return;
        }
        RecordingSink sink;
        const eval::Calculation c = eval::RunCalculation(typed, m_options.precision, sink);
        const bool ok = c.status == eval::CalculationStatus::Ok;
        std::vector<std::u16string> notices = sink.texts;
        if (c.status == eval::CalculationStatus::Brackets && !notices.empty())
            notices.pop_back(); // the bracket message is the failure itself
        for (const std::u16string& n : notices)
            m_err << lineLabel(line) << toUtf8(n) << '\n';
        // A notice means the value shown is the rule's stand-in (1/0 gives 0), not an answer a
        // script may take for one: the run does not count as a success.
        if (!notices.empty())
            m_failed = true;
        if (!ok) {
            m_failed = true;
            m_err << lineLabel(line) << toUtf8(c.message) << '\n';
        }
        if (resultsToOutput()) {
            // Standard output carries the results file alone.
        } else if (m_options.json) {
            nlohmann::ordered_json j;
            j["expression"] = toUtf8(typed);
            j["status"] = ok ? "ok" : c.status == eval::CalculationStatus::Brackets ? "brackets" : "error";
            j["result"] = ok ? nlohmann::ordered_json(toUtf8(c.result)) : nlohmann::ordered_json();
            j["value"] = ok ? nlohmann::ordered_json(toUtf8(eval::FormatGeneral(c.value))) : nlohmann::ordered_json();
            j["notices"] = nlohmann::ordered_json::array();
            for (const std::u16string& n : notices)
                j["notices"].push_back(toUtf8(n));
            j["message"] = ok ? nlohmann::ordered_json() : nlohmann::ordered_json(toUtf8(c.message));
            m_out << j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
        } else if (ok) {
            m_out << toUtf8(m_options.general ? eval::FormatGeneral(c.value) : c.result) << '\n';
        } else {
            m_out << '\n'; // keeps the answers aligned with the inputs
        }
        if (ok && m_results)
            m_results(fileio::Encode(c.expression + u"=" + c.result + u"\r\n", Encoding::Gbk));
        flush();
    }

    bool failed() const { return m_failed; }

private:
    void answerBlank(const std::u16string& typed) {
        if (resultsToOutput())
            return; // standard output carries the results file alone
        if (m_options.json) {
            const nlohmann::ordered_json j = {{"expression", toUtf8(typed)},
                                              {"status", "empty"},
                                              {"result", nullptr},
                                              {"value", nullptr},
                                              {"notices", nlohmann::ordered_json::array()},
                                              {"message", nullptr}};
            m_out << j.dump() << '\n';
        } else {
            m_out << '\n';
        }
        flush();
    }

    bool resultsToOutput() const { return m_options.resultsFile == kStandardStream; }

    void flush() {
        if (m_lines && !m_lines->inputWaiting()) {
            m_out.flush();
            m_err.flush();
        }
    }

    const CalculatorOptions& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    const LineSource* m_lines;
    std::function<void(std::string_view)> m_results;
    bool m_failed = false;
};

std::optional<fileio::FileIdentity> RegularFileAt(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return fileio::FileIdentity{info.st_dev, info.st_ino};
}

std::optional<fileio::FileIdentity> RegularFileAt(const std::string& path) {
    struct stat info {}; // through links, hard or symbolic: the file itself is what counts
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return fileio::FileIdentity{info.st_dev, info.st_ino};
}

// The message for running out of memory: a line too long to hold, or simply no memory left.
void ReportNoMemory(std::ostream& err, long line, std::size_t lineBytes) {
    constexpr std::size_t kLongLine = 1 << 20;
    if (lineBytes >= kLongLine)
        err << "velmora-cli: " << lineLabel(line) << "内存不足：这一行过长（已读 " << lineBytes << " 字节）\n";
    else
        err << "velmora-cli: " << lineLabel(line) << "内存不足，无法继续计算\n";
}

int Run(const CalculatorOptions& options, int input, LineSource* typed, std::ostream& out, std::ostream& err,
        fileio::SystemCalls& calls) {
    const bool fromInput = options.expressions.empty();
    // Taken before the expression file is opened: with standard output closed, the file would
    // get its descriptor.
    const std::optional<fileio::FileIdentity> output =
        options.outputDescriptor >= 0 ? RegularFileAt(options.outputDescriptor) : std::nullopt;
    fileio::ExpressionReader file(calls);
    std::optional<fileio::FileIdentity> reading;
    if (options.file) {
        const bool standardInput = *options.file == kStandardStream;
        const int error = standardInput ? file.adopt(input, options.encoding) : file.open(*options.file, options.encoding);
        if (error != 0) {
            err << "velmora-cli: 无法读取算式文件 " << (standardInput ? "（标准输入）" : *options.file) << "："
                << (error == ENODEV ? "不是普通文件" : std::strerror(error)) << '\n';
            return kUsageOrInput;
        }
        reading = file.identity();
    } else if (fromInput && !typed) {
        reading = RegularFileAt(input);
    }
    // Nothing is written over the file being read: a results file is no expression file, and
    // an output that grows the input would be read back for ever.
    if (reading) {
        if (options.resultsFile && *options.resultsFile != kStandardStream &&
            RegularFileAt(*options.resultsFile) == reading) {
            err << "velmora-cli: 结果文件 " << *options.resultsFile
                << " 就是正在读取的算式文件，不能覆盖它；请换一个结果文件名\n";
            return kUsageOrInput;
        }
        if (output == reading) {
            err << "velmora-cli: 标准输出就是正在读取的算式文件，不能写入它\n";
            return kUsageOrInput;
        }
    }
    fileio::FileReplacement replacement(calls);
    const bool resultsToFile = options.resultsFile && *options.resultsFile != kStandardStream;
    if (resultsToFile) {
        // Pipes are written too: `--results /dev/stdout` in a pipeline, or a FIFO a script reads.
        if (const int error = replacement.begin(*options.resultsFile, fileio::Targets::CharacterDevicesAndPipes)) {
            err << "velmora-cli: 无法写入结果文件 " << *options.resultsFile << "：" << std::strerror(error) << '\n';
            return kUsageOrInput;
        }
    }
    int resultsError = 0;
    std::function<void(std::string_view)> results;
    if (resultsToFile)
        results = [&](std::string_view line) { resultsError = replacement.write(line); };
    else if (options.resultsFile)
        results = [&out](std::string_view line) { out.write(line.data(), static_cast<std::streamsize>(line.size())); };

    LineReader stream(input, false);
    LineSource* lines = fromInput && !options.file ? (typed ? typed : &stream) : nullptr;
    Session session(options, out, err, lines, results);
    int status = kAllSucceeded;
    long number = 0;             // the line being read or computed
    std::size_t lineBytes = 0;   // its length, for telling a line too long from a full memory
    try {
        if (!fromInput) {
            for (const std::string& e : options.expressions) {
                if (!out || resultsError != 0)
                    break;
                session.compute(eval::fromUtf8(e), 0);
            }
        } else if (options.file) {
            // A line at a time, by the same rules and converter as the window's import, so a file
            // reads the same in both, and a file of any size in the same memory.
            std::u16string line;
            while (out && resultsError == 0) {
                number = file.lineNumber() + 1;
                if (!file.next(line))
                    break;
                if (!line.empty())
                    session.compute(line, number);
            }
            if (file.error() != 0) {
                // A cut-off file would pass for the whole: the results file is not written.
                err << "velmora-cli: 读取输入失败：" << std::strerror(file.error()) << '\n';
                status = kUsageOrInput;
            }
        } else {
            const Encoding encoding = options.encoding.value_or(Encoding::Utf8);
            while (out && resultsError == 0) {
                ++number;
                lineBytes = 0;
                std::optional<std::string> line = lines->next();
                if (!line)
                    break;
                lineBytes = line->size();
                std::u16string text = fileio::Decode(*line, encoding);
                line.reset(); // a long line's bytes make room for its computation
                session.compute(text, number);
            }
            if (lines->failed()) {
                err << "velmora-cli: 读取输入失败：" << std::strerror(lines->error()) << '\n';
                status = kUsageOrInput;
            }
        }
    } catch (const std::bad_alloc&) {
        const std::size_t bytes = options.file ? file.lineBytes() : lineBytes;
        ReportNoMemory(err, number, bytes != 0 || !lines ? bytes : lines->partialBytes());
        out.flush();
        return kUsageOrInput;
    }
    // A file whose close fails may not have been read whole (a network file system reports
    // late): its answers stand, but the run does not count as a success.
    if (options.file && *options.file != kStandardStream) {
        if (const int error = file.close(); error != 0 && status == kAllSucceeded) {
            err << "velmora-cli: 读取输入失败：" << std::strerror(error) << '\n';
            status = kUsageOrInput;
        }
    }
    // Answers lost on the way out stop the run (the caller reports why); a results file then
    // would pass for a run whose answers were all seen.
    if (!out.flush())
        return kUsageOrInput;
    if (resultsError != 0) {
        err << "velmora-cli: 无法写入结果文件 " << *options.resultsFile << "：" << std::strerror(resultsError) << '\n';
        return kUsageOrInput;
    }
    if (resultsToFile && status != kAllSucceeded) {
        // Answers to part of a file would pass for the whole: the earlier results file stays.
        err << "velmora-cli: 输入未能读完，结果文件 " << *options.resultsFile << " 未写出\n";
    } else if (resultsToFile) {
        if (const int error = replacement.commit()) {
            err << "velmora-cli: 无法写入结果文件 " << *options.resultsFile << "：" << std::strerror(error) << '\n';
            return kUsageOrInput;
        }
    }
    if (status != kAllSucceeded)
        return status;
    return session.failed() ? kSomeFailed : kAllSucceeded;
}

} // namespace

int RunCalculator(const CalculatorOptions& options, int input, std::ostream& out, std::ostream& err,
                  fileio::SystemCalls& calls) {
    return Run(options, input, nullptr, out, err, calls);
}

int RunCalculator(const CalculatorOptions& options, int input, LineSource& typed, std::ostream& out,
                  std::ostream& err, fileio::SystemCalls& calls) {
    return Run(options, input, &typed, out, err, calls);
}

} // namespace cli
