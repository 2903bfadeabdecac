#include "cli/calculator.h"

#include "eval/evaluator.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <cstring>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {

namespace {

using eval::toUtf8;

struct RecordingSink final : eval::NoticeSink {
    std::vector<std::u16string> texts;
    void notice(std::u16string_view text, std::u16string_view) override { texts.emplace_back(text); }
};

std::string lineLabel(long line) { return line > 0 ? "第" + std::to_string(line) + "行：" : std::string(); }

class Session {
public:
    Session(const CalculatorOptions& options, std::ostream& out, std::ostream& err, bool flushEachLine)
        : m_options(options), m_out(out), m_err(err), m_flush(flushEachLine) {}

    // line is 0 for command-line arguments.
    void compute(const std::u16string& typed, long line) {
        RecordingSink sink;
        const eval::Calculation c = eval::RunCalculation(typed, m_options.precision, sink);
        const bool ok = c.status == eval::CalculationStatus::Ok;
        std::vector<std::u16string> notices = sink.texts;
        if (c.status == eval::CalculationStatus::Brackets && !notices.empty())
            notices.pop_back(); // the bracket message is the failure itself
        for (const std::u16string& n : notices)
            m_err << lineLabel(line) << toUtf8(n) << '\n';
        if (!ok && !typed.empty()) {
            m_failed = true;
            m_err << lineLabel(line) << toUtf8(c.message) << '\n';
        }
        if (m_options.json) {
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
            m_results += Encode(c.expression + u"=" + c.result + u"\r\n", Encoding::Gbk);
        if (m_flush) {
            m_out.flush();
            m_err.flush();
        }
    }

    bool failed() const { return m_failed; }
    const std::string& results() const { return m_results; }

private:
    const CalculatorOptions& m_options;
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_flush;
    bool m_failed = false;
    std::string m_results;
};

bool writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

// A regular file is written beside itself and renamed over, so a failure leaves any earlier
// file whole. A device or pipe (/dev/stdout, a FIFO) is written in place.
bool writeResults(const std::string& requested, const std::string& bytes, std::string& error) {
    std::string path = requested;
    if (char* real = ::realpath(requested.c_str(), nullptr)) {
        path = real; // replace the file a link points to, not the link
        std::free(real);
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
        bool ok = fd >= 0 && writeAll(fd, bytes);
        const int savedErrno = errno;
        ok = fd >= 0 && ::close(fd) == 0 && ok;
        if (!ok)
            error = std::strerror(savedErrno);
        return ok;
    }
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; a results file gets the usual mode for new files.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int savedErrno = errno;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    if (ok)
        savedErrno = errno;
    error = std::strerror(savedErrno);
    ::unlink(temp.c_str());
    return false;
}

} // namespace

int RunCalculator(const CalculatorOptions& options, std::FILE* input, std::ostream& out, std::ostream& err) {
    std::FILE* source = input;
    std::FILE* opened = nullptr;
    if (options.file) {
        opened = std::fopen(options.file->c_str(), "rb");
        struct stat st {};
        if (!opened || ::fstat(fileno(opened), &st) != 0 || S_ISDIR(st.st_mode)) {
            const int e = opened ? EISDIR : errno;
            if (opened)
                std::fclose(opened);
            err << "velmora-cli: 无法读取算式文件 " << *options.file << "：" << std::strerror(e) << '\n';
            return kUsageOrInput;
        }
        // A device may never end (/dev/zero is one endless line); a pipe ends when its writer does.
        if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
            std::fclose(opened);
            err << "velmora-cli: 无法读取算式文件 " << *options.file << "：不是普通文件\n";
            return kUsageOrInput;
        }
        source = opened;
    }
    const bool fromInput = options.expressions.empty();
    Session session(options, out, err, fromInput && !options.file);
    int status = kAllSucceeded;
    if (!fromInput) {
        for (const std::string& e : options.expressions)
            session.compute(eval::fromUtf8(e), 0);
    } else {
        const Encoding encoding = options.encoding.value_or(options.file ? Encoding::Gbk : Encoding::Utf8);
        LineReader reader(source, options.file.has_value());
        long number = 0;
        while (std::optional<std::string> line = reader.next()) {
            ++number;
            if (!line->empty())
                session.compute(Decode(*line, encoding), number);
        }
        if (reader.failed()) {
            err << "velmora-cli: 读取输入失败：" << std::strerror(reader.error()) << '\n';
            status = kUsageOrInput;
        }
    }
    if (opened)
        std::fclose(opened);
    if (options.resultsFile) {
        std::string error;
        if (!writeResults(*options.resultsFile, session.results(), error)) {
            err << "velmora-cli: 无法写入结果文件 " << *options.resultsFile << "：" << error << '\n';
            return kUsageOrInput;
        }
    }
    if (status != kAllSucceeded)
        return status;
    return session.failed() ? kSomeFailed : kAllSucceeded;
}

} // namespace cli
