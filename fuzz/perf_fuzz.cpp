// Speed of long expressions: a short unit (led by the dictionary: names, signs, brackets) is
// repeated N times and 4N times with a joiner between the copies, and the whole calculation of
// each text is timed. A rule that searches the text from its start at every step takes about 16
// times as long for the longer text; a linear one about 4 times. The check fails when the longer
// text takes more than kLimit times as long as the shorter one, on a shorter text that takes
// noticeable time (below that, timer noise and fixed costs decide the ratio).
//
// Input: byte 0 picks the joiner, byte 1 the number of copies, the rest is the unit.
#include "fuzzcheck.h"

#include "eval/evaluator.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

using fuzzcheck::Printable;

namespace {

constexpr const char16_t* kJoiners[] = {u"+", u"-", u"*", u"/", u"^", u"", u"+-", u"*-", u"--", u" ", u",", u"!"};
constexpr std::size_t kJoinerCount = sizeof(kJoiners) / sizeof(kJoiners[0]);
constexpr std::size_t kMaxUnit = 24;
constexpr double kNoticeable = 0.004; // seconds of CPU for the shorter text
constexpr double kLimit = 10;         // linear gives 4, quadratic 16

struct NullSink final : eval::NoticeSink {
    void notice(std::u16string_view, std::u16string_view) override {}
};

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The shortest of a few runs: noise only ever adds time.
double seconds(const std::u16string& text, int runs) {
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        NullSink sink;
        const double start = cpuNow();
        const eval::Calculation c = eval::RunCalculation(text, 2, sink);
        best = std::min(best, cpuNow() - start);
        FUZZ_CHECK(c.status != eval::CalculationStatus::Ok || std::isfinite(c.value), Printable(text.substr(0, 200)));
    }
    return best;
}

std::u16string repeat(const std::u16string& unit, std::u16string_view joiner, std::size_t copies) {
    std::u16string text;
    text.reserve(copies * (unit.size() + joiner.size()));
    for (std::size_t i = 0; i < copies; ++i) {
        if (i > 0)
            text += joiner;
        text += unit;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const std::u16string_view joiner = kJoiners[data[0] % kJoinerCount];
    const std::size_t copies = 200 + static_cast<std::size_t>(data[1]) * 16; // 200 ... 4,280
    const std::u16string unit = fuzzcheck::Text(data + 2, std::min(size - 2, kMaxUnit));
    const std::u16string shorter = repeat(unit, joiner, copies);
    const std::u16string longer = repeat(unit, joiner, 4 * copies);
    double a = seconds(shorter, 2);
    if (a < kNoticeable)
        return 0;
    double b = seconds(longer, 2);
    if (b > kLimit * a) {
        // Measure once more before calling it: a busy machine can stretch one run.
        a = std::min(a, seconds(shorter, 3));
        b = std::min(b, seconds(longer, 2));
    }
    FUZZ_CHECK(b <= kLimit * a, "4N copies took " + std::to_string(b / a) + " times as long as N (" +
                                    std::to_string(a * 1e3) + " ms against " + std::to_string(b * 1e3) +
                                    " ms): unit '" + Printable(unit) + "', joiner '" + Printable(joiner) +
                                    "', N = " + std::to_string(copies));
    return 0;
}
