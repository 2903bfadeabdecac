// Speed of whole calculations, from typed text to the display text.
#include "eval/evaluator.h"

#include <benchmark/benchmark.h>

#include <string>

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

void BM_BracketPairs(benchmark::State& state) {
    std::u16string text = u"(1+2)";
    for (int64_t i = 1; i < state.range(0); ++i)
        text += u"+(1+2)";
    calculate(state, text);
}
BENCHMARK(BM_BracketPairs)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
