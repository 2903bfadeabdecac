#include "cli/calculator.h"

#include "eval/evaluator.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <ostream>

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
    Session(const CalculatorOptions& options, std::ostream& out, std::ostream& err, bool flushEachLine)
        : m_options(options), m_out(out), m_err(err), m_flush(flushEachLine) {}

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
        if (ok && m_options.resultsFile)
            m_results += fileio::Encode(c.expression + u"=" + c.result + u"\r\n", Encoding::Gbk);
        flush();
    }

    bool failed() const { return m_failed; }
    const std::string& results() const { return m_results; }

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
        if (m_flush) {
            m_out.flush();
            m_err.flush();
        }
    }

    const CalculatorOptions& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_flush;
    bool m_failed = false;
    std::string m_results;
};

int Run(const CalculatorOptions& options, std::FILE* input, LineSource* typed, std::ostream& out, std::ostream& err,
        fileio::SystemCalls& calls) {
    std::FILE* source = input;
    std::FILE* opened = nullptr;
    if (options.file && *options.file != kStandardStream) {
        opened = fileio::OpenReadStream(calls, *options.file);
        if (!opened) {
            const int e = errno;
            err << "velmora-cli: 无法读取算式文件 " << *options.file << "："
                << (e == ENODEV ? "不是普通文件" : std::strerror(e)) << '\n';
            return kUsageOrInput;
        }
        source = opened;
    }
    const bool fromInput = options.expressions.empty();
    Session session(options, out, err, fromInput && !options.file);
    int status = kAllSucceeded;
    if (!fromInput) {
        for (const std::string& e : options.expressions) {
            if (!out)
                break;
            session.compute(eval::fromUtf8(e), 0);
        }
    } else if (options.file) {
        // The whole file first, then its lines, by the same rules and converter as the window's
        // import, so a file reads the same in both.
        std::string bytes;
        char buffer[65536];
        std::size_t got;
        errno = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, source)) > 0)
            bytes.append(buffer, got);
        if (std::ferror(source)) {
            // A cut-off file would pass for the whole: nothing of it is computed.
            err << "velmora-cli: 读取输入失败：" << std::strerror(errno != 0 ? errno : EIO) << '\n';
            status = kUsageOrInput;
        } else {
            const std::vector<std::u16string> lines =
                fileio::DecodeExpressionFile(bytes, options.encoding);
            for (std::size_t i = 0; i < lines.size() && out; ++i) {
                if (!lines[i].empty())
                    session.compute(lines[i], static_cast<long>(i + 1));
            }
        }
    } else {
        const Encoding encoding = options.encoding.value_or(Encoding::Utf8);
        LineReader stream(source, false);
        LineSource& reader = typed ? *typed : stream;
        long number = 0;
        while (out) {
            const std::optional<std::string> line = reader.next();
            if (!line)
                break;
            ++number;
            session.compute(fileio::Decode(*line, encoding), number);
        }
        if (reader.failed()) {
            err << "velmora-cli: 读取输入失败：" << std::strerror(reader.error()) << '\n';
            status = kUsageOrInput;
        }
    }
    // A file whose close fails may not have been read whole (a network file system reports
    // late): its answers stand, but the run does not count as a success.
    if (opened && std::fclose(opened) != 0 && status == kAllSucceeded) {
        err << "velmora-cli: 读取输入失败：" << std::strerror(errno) << '\n';
        status = kUsageOrInput;
    }
    // Answers lost on the way out stop the run (the caller reports why); a results file then
    // would pass for a run whose answers were all seen.
    if (!out.flush())
        return kUsageOrInput;
    if (options.resultsFile && status != kAllSucceeded) {
        // Answers to part of a file would pass for the whole: the earlier results file stays.
        err << "velmora-cli: 输入未能读完，结果文件 " << *options.resultsFile << " 未写出\n";
    } else if (options.resultsFile == kStandardStream) {
        if (!out.write(session.results().data(), static_cast<std::streamsize>(session.results().size())).flush())
            return kUsageOrInput;
    } else if (options.resultsFile) {
        // Pipes are written too: `--results /dev/stdout` in a pipeline, or a FIFO a script reads.
        if (const int error = fileio::ReplaceFile(calls, *options.resultsFile, session.results(),
                                                  fileio::Targets::CharacterDevicesAndPipes)) {
            err << "velmora-cli: 无法写入结果文件 " << *options.resultsFile << "：" << std::strerror(error) << '\n';
            return kUsageOrInput;
        }
    }
    if (status != kAllSucceeded)
        return status;
    return session.failed() ? kSomeFailed : kAllSucceeded;
}

} // namespace

int RunCalculator(const CalculatorOptions& options, std::FILE* input, std::ostream& out, std::ostream& err,
                  fileio::SystemCalls& calls) {
    return Run(options, input, nullptr, out, err, calls);
}

int RunCalculator(const CalculatorOptions& options, std::FILE* input, LineSource& typed, std::ostream& out,
                  std::ostream& err, fileio::SystemCalls& calls) {
    return Run(options, input, &typed, out, err, calls);
}

} // namespace cli
