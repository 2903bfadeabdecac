// Speed of whole calculations, from typed text to the display text.
#include "eval/evaluator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

struct NullSink final : eval::NoticeSink {
    void notice(std::u16string_view, std::u16string_view) override {}
};

void calculate(benchmark::State& state, const std::u16string& text) {
    NullSink sink;
    for (auto _ : state) {
        eval::Calculation c = eval::RunCalculation(text, 2, sink);
        if (c.status != eval::CalculationStatus::Ok)
            state.SkipWithError("the calculation failed");
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

// What people type all day: decimals, the four operations, a power, brackets (30 characters).
void BM_Typical(benchmark::State& state) { calculate(state, u"(12.5+7.25)*3-48/[4+2^3]*1.5+1"); }
BENCHMARK(BM_Typical);

// The same length with functions, whose extended-precision library calls dominate.
void BM_TypicalWithFunctions(benchmark::State& state) { calculate(state, u"{[(1+2)*3]^2}/4+sin30-log2,8*1.5"); }
BENCHMARK(BM_TypicalWithFunctions);

// One rewriting step's arithmetic and number text on its own, to tell the engine's share of a
// long expression from what its operations cost: a sine (extended precision, argument reduction
// beyond pi/4), the sum of two 15-digit results, and the sum of two short decimals.
void operation(benchmark::State& state, const std::vector<std::u16string>& fragments, eval::OperationCode code) {
    NullSink sink;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(eval::ApplyOperation(fragments[i], code, sink));
        i = i + 1 == fragments.size() ? 0 : i + 1;
    }
}

std::vector<std::u16string> fragments(std::u16string (*make)(int)) {
    std::vector<std::u16string> v;
    for (int i = 0; i < 89; ++i)
        v.push_back(make(i));
    return v;
}

std::u16string ascii16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

void BM_OperationSine(benchmark::State& state) {
    static const auto args = fragments([](int i) { return ascii16(std::to_string(i) + ".5"); });
    operation(state, args, eval::OperationCode::opSin);
}
BENCHMARK(BM_OperationSine);

// The library's extended-precision sine alone, on the same arguments, with its general
// multi-precision argument reduction: beside BM_OperationSine, which reduces the argument itself
// (falling back on the library only near a rounding boundary) and writes the 15-digit text.
void BM_LibrarySine(benchmark::State& state) {
    std::vector<long double> args;
    for (int i = 0; i < 89; ++i)
        args.push_back(i + 0.5L);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sinl(args[i]));
        i = i + 1 == args.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_LibrarySine);

// The inverse functions and logarithms on the arguments of their families below.
void BM_OperationArcCosecant(benchmark::State& state) {
    static const auto args = fragments([](int i) { return ascii16("1." + std::to_string(i + 10)); });
    operation(state, args, eval::OperationCode::opArcCsc);
}
BENCHMARK(BM_OperationArcCosecant);

void BM_OperationArcTangent(benchmark::State& state) {
    static const auto args = fragments([](int i) { return ascii16(std::to_string(i) + ".5"); });
    operation(state, args, eval::OperationCode::opArcTan);
}
BENCHMARK(BM_OperationArcTangent);

void BM_OperationLog(benchmark::State& state) {
    static const auto args =
        fragments([](int i) { return ascii16(std::to_string(i % 7 + 2) + "," + std::to_string(i + 1) + ".5"); });
    operation(state, args, eval::OperationCode::opLog);
}
BENCHMARK(BM_OperationLog);

void BM_OperationSumOf15Digits(benchmark::State& state) {
    static const auto sums = fragments([](int i) {
        return eval::FormatGeneral(i * 1234.567 + 0.123) + u"+" + eval::FormatGeneral(std::sin(i + 0.5));
    });
    operation(state, sums, eval::OperationCode::opAdd);
}
BENCHMARK(BM_OperationSumOf15Digits);

void BM_OperationSumOfDecimals(benchmark::State& state) {
    static const auto sums = fragments([](int i) { return ascii16(std::to_string(i * 25 + 1) + ".5+0.75"); });
    operation(state, sums, eval::OperationCode::opAdd);
}
BENCHMARK(BM_OperationSumOfDecimals);

void BM_Sum(benchmark::State& state) {
    std::u16string text = u"1.25";
    for (int64_t i = 1; i < state.range(0); ++i)
        text.append(u"+").append(i % 2 ? u"3.5" : u"0.75");
    calculate(state, text);
}
BENCHMARK(BM_Sum)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ProductChain(benchmark::State& state) {
    std::u16string text = u"1";
    for (int64_t i = 1; i < state.range(0); ++i)
        text += i % 2 ? u"*1.5" : u"/1.5";
    calculate(state, text);
}
BENCHMARK(BM_ProductChain)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Long expressions of one rule family: terms joined by "+", the i-th term from each function.
struct Family {
    const char* name;
    std::string (*term)(long i);
};

std::string n(long i) { return std::to_string(i); }

constexpr const char* kFunctionNames[] = {"sin",    "cos",    "tan",    "cot",    "sec",    "csc",
                                          "arcsin", "arccos", "arctan", "arccot", "arcsec", "arccsc"};

// An argument in the function's domain that changes from term to term: 0.10 ... 0.98 for
// arcsin and arccos, 1.10 ... 1.98 for arcsec and arccsc, 0.5 ... 88.5 for the others.
std::string argument(std::size_t name, long i) {
    if (name == 6 || name == 7)
        return "0." + n(i % 89 + 10);
    if (name == 10 || name == 11)
        return "1." + n(i % 89 + 10);
    return n(i % 89) + ".5";
}

template <std::size_t Name, bool Brackets> std::string functionTerm(long i) {
    const std::string a = argument(Name, i);
    return std::string(kFunctionNames[Name]) + (Brackets ? "(" + a + ")" : a);
}

const Family kSumFamily{"sum", [](long i) { return std::string(i % 2 ? "3.5" : "0.75"); }};

template <std::size_t... I> std::vector<Family> functionFamilies(std::index_sequence<I...>) {
    return {Family{kFunctionNames[I], functionTerm<I, false>}...,
            Family{kFunctionNames[I], functionTerm<I, true>}...};
}

// Each family of one kind: the twelve names without and with brackets, ln, log, factorials,
// powers, products and quotients.
const std::vector<Family>& singleFamilies() {
    static const std::vector<Family> all = [] {
        std::vector<Family> v = functionFamilies(std::make_index_sequence<12>());
        v.push_back({"ln", [](long i) { return "ln" + n(i % 89 + 1) + ".5"; }});
        v.push_back({"log", [](long i) { return "log" + n(i % 7 + 2) + "," + n(i % 89 + 1) + ".5"; }});
        v.push_back({"factorial", [](long i) { return n(i % 21) + "!"; }});
        v.push_back({"power", [](long i) { return n(i % 9 + 1) + ".5^" + n(i % 5); }});
        v.push_back({"product", [](long i) { return n(i % 9 + 1) + (i % 2 ? ".5*1.5" : ".5/1.5"); }});
        return v;
    }();
    return all;
}

// Every single family in turn; familyText puts a "-" before every third term.
const Family kMixFamily{"mix", [](long i) {
                            const std::vector<Family>& all = singleFamilies();
                            const long count = static_cast<long>(all.size());
                            return all[static_cast<std::size_t>(i % count)].term(i / count);
                        }};

std::u16string familyText(const Family& f, long terms) {
    std::string text;
    for (long i = 0; i < terms; ++i) {
        if (i > 0)
            text += &f == &kMixFamily && i % 3 == 0 ? "-" : "+";
        text += f.term(i);
    }
    return std::u16string(text.begin(), text.end());
}

// The CPU time of one calculation; `faults` gets the memory pages it faulted in, which on a
// virtual machine can cost as much as the calculation itself.
double cpuSeconds(const std::u16string& text, long* faults = nullptr) {
    NullSink sink;
    timespec a{}, b{};
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &a);
    const eval::Calculation c = eval::RunCalculation(text, 2, sink);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &b);
    getrusage(RUSAGE_SELF, &after);
    benchmark::DoNotOptimize(c);
    if (faults != nullptr)
        *faults = after.ru_minflt - before.ru_minflt;
    return static_cast<double>(b.tv_sec - a.tv_sec) + static_cast<double>(b.tv_nsec - a.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The family's text timed by the benchmark; then, in the same run and interleaved, the family
// at half the terms ("doubling": how much longer twice the terms take) and a plain sum of
// decimals with as many terms ("vs_sum"); "faults": the pages one calculation of the family's
// text faulted in.
void BM_Family(benchmark::State& state, const Family& family) {
    const long terms = state.range(0);
    const std::u16string text = familyText(family, terms);
    calculate(state, text);
    const std::u16string half = familyText(family, terms / 2);
    const std::u16string sum = familyText(kSumFamily, terms);
    std::vector<double> full, halves, sums, faults;
    for (int r = 0; r < 5; ++r) {
        long pages = 0;
        full.push_back(cpuSeconds(text, &pages));
        faults.push_back(static_cast<double>(pages));
        halves.push_back(cpuSeconds(half));
        sums.push_back(cpuSeconds(sum));
    }
    state.counters["doubling"] = median(full) / median(halves);
    state.counters["vs_sum"] = median(full) / median(sums);
    state.counters["faults"] = median(faults);
}

const bool kFamiliesRegistered = [] {
    std::vector<const Family*> all;
    for (const Family& f : singleFamilies())
        all.push_back(&f);
    all.push_back(&kMixFamily);
    for (const Family* family : all) {
        const Family& f = *family;
        const std::u16string sample = familyText(f, 2);
        const bool brackets = sample.find(u'(') != std::u16string::npos;
        const std::string name = std::string("BM_Family/") + f.name + (brackets ? "()" : "");
        benchmark::RegisterBenchmark(name.c_str(), BM_Family, f)->Arg(100000)->Unit(benchmark::kMillisecond);
    }
    return true;
}();

void BM_BracketPairs(benchmark::State& state) {
    std::u16string text = u"(1+2)";
    for (int64_t i = 1; i < state.range(0); ++i)
        text += u"+(1+2)";
    calculate(state, text);
}
BENCHMARK(BM_BracketPairs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
