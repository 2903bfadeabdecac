// The engine's memory on one very long line: the text is built in memory as the command line
// holds it (UTF-16), then computed by RunCalculation; the peak resident memory of the process
// (getrusage ru_maxrss) is reported before and after the calculation, so that the engine's share
// is the difference.
//
//   longline_memory KIND MEGABYTES     one case in this process
//   longline_memory [MEGABYTES...]     every kind at each size (default 25 and 50), each case in
//                                      a process of its own, since the peak never goes down
//
// KIND: ones ("1+1+1..."), ints ("1+2+3+..."), decimals ("1.5+2.25-3+0.125..."),
// negatives ("1+-2+-3..."), products ("1.5*2-3/4+..."), functions ("sin1.5+cos2.5-...").
#include "eval/evaluator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct NullSink final : eval::NoticeSink {
    void notice(std::u16string_view, std::u16string_view) override {}
};

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The text of about `size` characters, built straight into its UTF-16 string with the exact
// size reserved, so that building it leaves no second copy in the peak.
std::u16string makeText(const std::string& kind, std::size_t size) {
    std::u16string text;
    text.reserve(size + 32);
    const auto put = [&](const char* s) {
        for (; *s != 0; ++s)
            text.push_back(static_cast<char16_t>(*s));
    };
    static const char* const kDecimals[] = {"1.5", "2.25", "3", "0.125", "17", "4.75"};
    static const char* const kSigns[] = {"+", "-", "+", "+", "-"};
    static const char* const kProducts[] = {"1.5*2", "3/4", "2.5*1.5", "7/2"};
    static const char* const kFunctions[] = {"sin1.5", "cos2.5", "ln3.5", "tan0.5", "arctan1.5"};
    char number[32];
    for (long i = 1; text.size() < size; ++i) {
        if (i > 1)
            put(kind == "decimals" || kind == "products" || kind == "functions" ? kSigns[i % 5]
                : kind == "negatives"                                            ? "+-"
                                                                                 : "+");
        if (kind == "ones") {
            put("1");
        } else if (kind == "ints" || kind == "negatives") {
            std::snprintf(number, sizeof number, "%ld", i);
            put(number);
        } else if (kind == "decimals") {
            put(kDecimals[i % 6]);
        } else if (kind == "products") {
            put(kProducts[i % 4]);
        } else if (kind == "functions") {
            put(kFunctions[i % 5]);
        } else {
            std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
            std::exit(2);
        }
    }
    return text;
}

double now(clockid_t clock = CLOCK_MONOTONIC) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int runOne(const std::string& kind, double megabytes) {
    const auto size = static_cast<std::size_t>(megabytes * 1e6);
    const std::u16string text = makeText(kind, size);
    const long before = peakKilobytes();
    NullSink sink;
    const double start = now();
    const double startCpu = now(CLOCK_PROCESS_CPUTIME_ID);
    const eval::Calculation c = eval::RunCalculation(text, 2, sink);
    const double cpu = now(CLOCK_PROCESS_CPUTIME_ID) - startCpu;
    const double seconds = now() - start;
    const long after = peakKilobytes();
    std::string result;
    for (const char16_t ch : c.status == eval::CalculationStatus::Ok ? c.result : c.message)
        result.push_back(ch < 128 ? static_cast<char>(ch) : '?');
    const double chars = static_cast<double>(text.size());
    std::printf("%-9s %6.1f M chars  peak RSS before %8ld kB  after %8ld kB  engine %8ld kB = %5.2f bytes/char"
                "  %6.2f s (CPU %6.2f s)  %s\n",
                kind.c_str(), chars / 1e6, before, after, after - before,
                static_cast<double>(after - before) * 1024.0 / chars, seconds, cpu, result.c_str());
    return c.status == eval::CalculationStatus::Ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strtod(argv[2], nullptr) > 0 && std::strtod(argv[1], nullptr) == 0)
        return runOne(argv[1], std::strtod(argv[2], nullptr));
    std::vector<std::string> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.emplace_back(argv[i]);
    if (sizes.empty())
        sizes = {"25", "50"};
    int status = 0;
    for (const char* kind : {"ones", "ints", "decimals", "negatives", "products", "functions"}) {
        for (const std::string& size : sizes) {
            std::fflush(stdout);
            const pid_t child = fork();
            if (child == 0) {
                execl("/proc/self/exe", argv[0], kind, size.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            int wstatus = 0;
            waitpid(child, &wstatus, 0);
            if (!WIFEXITED(wstatus) || WEXITSTATUS(wstatus) != 0)
                status = 1;
        }
    }
    return status;
}
