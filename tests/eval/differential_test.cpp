// The evaluator keeps bookkeeping across steps to stay fast on long texts. Here it is compared
// with the plain procedure (fold, then one rule from scratch, every cycle) on generated texts:
// same value, same notices in the same order, same failure.
#include "eval/evaluator.h"
#include "eval/rules.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace eval;
using evaltest::Outcome;
using evaltest::outcomeOf;
using evaltest::u8;

namespace {

double literalEvaluate(std::u16string text, NoticeSink& notices) {
    for (;;) {
        text = rules::FoldSigns(text);
        std::optional<std::u16string> next = rules::RewriteOnce(text, notices);
        if (!next) {
            const double v = static_cast<double>(ReadNumber(text));
            if (std::isinf(v))
                ThrowOverflow();
            return v;
        }
        text = std::move(*next);
    }
}

std::u16string generate(std::mt19937& rng) {
    static const char16_t* const kPieces[] = {
        u"0", u"1", u"2", u"3", u"7", u"10", u"0.5", u".", u"2.5", u"1E-5", u"1E+3", u"2E3", u"2e3", u"1E", u"E",
        u"+", u"-", u"*", u"/", u"^", u"!", u"--", u"+-", u"-+-", u" ", u",", u"log", u"log2,8", u"ln", u"sin",
        u"cos", u"tan", u"cot", u"sec", u"csc", u"arcsin", u"arccos", u"arctan", u"arccot", u"arcsec",
        u"arccsc", u"c", u"x", u"21", u"1E300", u"0.1", u"3!", u"INF"};
    constexpr std::size_t kCount = sizeof(kPieces) / sizeof(kPieces[0]);
    std::uniform_int_distribution<std::size_t> piece(0, kCount - 1);
    std::uniform_int_distribution<int> length(1, 14);
    std::u16string text;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        // Favour numbers between operators so that many texts evaluate rather than fail at once.
        text += (i % 2 == 0 && rng() % 3 != 0) ? kPieces[piece(rng) % 13] : kPieces[piece(rng)];
    }
    return text;
}

TEST(Differential, MatchesTheStepByStepProcedure) {
    const char* env = std::getenv("VELMORA_DIFF_COUNT");
    const long count = env ? std::atol(env) : 20000;
    std::mt19937 rng(20261216);
    long valued = 0;
    for (long i = 0; i < count; ++i) {
        const std::u16string text = generate(rng);
        const Outcome fast = outcomeOf([&](NoticeSink& s) { return EvaluatePlain(text, s); });
        const Outcome literal = outcomeOf([&](NoticeSink& s) { return literalEvaluate(text, s); });
        ASSERT_EQ(fast.value, literal.value) << u8(text);
        ASSERT_EQ(fast.failure, literal.failure) << u8(text);
        ASSERT_EQ(fast.notices, literal.notices) << u8(text);
        valued += fast.value.empty() ? 0 : 1;
    }
    // Texts that all fail at once would compare nothing of the rewriting itself.
    EXPECT_GT(valued * 10, count) << valued << " of " << count << " texts gave a value";
}

} // namespace
