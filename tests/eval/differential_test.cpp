// The evaluator keeps bookkeeping across steps to stay fast on long texts. Here it is compared
// with the plain procedure (fold, then one rule from scratch, every cycle) on generated texts:
// same value, same notices in the same order, same failure.
#include "eval/evaluator.h"
#include "eval/rules.h"
#include "recordingsink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <random>
#include <typeinfo>
#include <vector>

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

// Bracket reduction as the rules state it: first opening and first closing sign, searched from
// the start of the text after every pair.
template <typename Reduce>
void literalStage(std::u16string& text, char16_t open, char16_t close, Reduce reduce) {
    while (text.find(open) != std::u16string::npos) {
        const std::size_t a = text.find(open);
        const std::size_t b = text.find(close);
        const std::u16string inner =
            (b != std::u16string::npos && b > a) ? text.substr(a + 1, b - a - 1) : std::u16string();
        const std::u16string value = reduce(inner);
        text = text.substr(0, a) + value + (b == std::u16string::npos ? u"" : text.substr(b + 1));
    }
}

std::u16string literalRound(std::u16string text, NoticeSink& n) {
    literalStage(text, u'(', u')', [&](const std::u16string& i) { return FormatGeneral(literalEvaluate(i, n)); });
    return FormatGeneral(literalEvaluate(text, n));
}

std::u16string literalSquare(std::u16string text, NoticeSink& n) {
    literalStage(text, u'[', u']', [&](const std::u16string& i) { return literalRound(i, n); });
    literalStage(text, u'(', u')', [&](const std::u16string& i) { return FormatGeneral(literalEvaluate(i, n)); });
    return FormatGeneral(literalEvaluate(text, n));
}

double literalCalculate(std::u16string text, NoticeSink& n) {
    literalStage(text, u'{', u'}', [&](const std::u16string& i) { return literalSquare(i, n); });
    literalStage(text, u'[', u']', [&](const std::u16string& i) { return literalRound(i, n); });
    literalStage(text, u'(', u')', [&](const std::u16string& i) { return FormatGeneral(literalEvaluate(i, n)); });
    return literalEvaluate(text, n);
}

// How many texts a test compares: its own number, or VELMORA_DIFF_COUNT (divided as the test's own
// number is) for a longer run by hand.
long textCount(long byDefault, long divisor = 1) {
    const char* env = std::getenv("VELMORA_DIFF_COUNT");
    return env ? std::atol(env) / divisor : byDefault;
}

// One outcome on a line: value, failure and the notices shown, each as "caption: text".
template <typename Result> std::string describe(const Result& r) {
    // Appended piece by piece: GCC 12 warns (-Wrestrict) about "text" + std::string temporaries.
    std::string line = "value \"";
    line.append(r.value).append("\", failure \"").append(r.failure).append("\", notices [");
    for (const evaltest::Notice& n : r.notices)
        line.append(" ").append(u8(n.caption)).append(": ").append(u8(n.text)).append(";");
    return line.append(" ]");
}

// The fast and the literal outcome of one text agree in value, failure and every notice in order.
template <typename Result>
::testing::AssertionResult sameOutcome(const std::u16string& text, const Result& fast, const Result& literal) {
    if (fast.value == literal.value && fast.failure == literal.failure && fast.notices == literal.notices)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << u8(text) << "\n  fast:    " << describe(fast)
                                         << "\n  literal: " << describe(literal);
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
    const long count = textCount(20000);
    std::mt19937 rng(20261216);
    long valued = 0;
    for (long i = 0; i < count; ++i) {
        const std::u16string text = generate(rng);
        const Outcome fast = outcomeOf([&](NoticeSink& s) { return EvaluatePlain(text, s); });
        const Outcome literal = outcomeOf([&](NoticeSink& s) { return literalEvaluate(text, s); });
        ASSERT_TRUE(sameOutcome(text, fast, literal));
        valued += fast.value.empty() ? 0 : 1;
    }
    // Texts that all fail at once would compare nothing of the rewriting itself.
    EXPECT_GT(valued * 10, count) << valued << " of " << count << " texts gave a value";
}

// What one evaluation gave, failures with their whole text.
struct Exact {
    std::string value;
    std::string failure;
    std::vector<evaltest::Notice> notices;
};

template <typename Evaluate> Exact exactOutcome(Evaluate evaluate) {
    Exact o;
    evaltest::RecordingSink sink;
    try {
        o.value = u8(FormatGeneral(evaluate(sink)));
    } catch (const EvalError& e) {
        o.failure = std::string(typeid(e).name()) + ": " + u8(e.text());
    }
    o.notices = sink.notices;
    return o;
}

// The plain evaluator's exact outcome of a text, and whether the step-by-step procedure's agrees.
struct ExactComparison {
    Exact fast;
    ::testing::AssertionResult same;
};

ExactComparison compareExact(const std::u16string& text) {
    Exact fast = exactOutcome([&](NoticeSink& s) { return EvaluatePlain(text, s); });
    const Exact literal = exactOutcome([&](NoticeSink& s) { return literalEvaluate(text, s); });
    ::testing::AssertionResult same = sameOutcome(text, fast, literal);
    return {std::move(fast), std::move(same)};
}

// Texts dense in what the function rules look for: names and the inverse names that hold them
// ("arcsin" holds "sin" after a "c"), stray letters of names, "ln", "log" with its comma,
// factorials (a leading "-", beyond 20, "!!"), exponent-form numbers and signs between them.
// Mostly an operand and an operator in turn, so that many texts evaluate through many steps.
std::u16string dense(std::mt19937& rng) {
    static const char16_t* const kNumbers[] = {u"0",    u"1",     u"2",      u"3",     u"0.5",  u"2.5",
                                               u"7",    u"20",    u"21",     u"1E-5",  u"2.5E-3", u"1E+3",
                                               u"1E3",  u"1E",    u".",      u".5",    u"1E300", u"3E-4940",
                                               u"0.1",  u"12",    u"1.5E-7", u"4E-2"};
    static const char16_t* const kNames[] = {u"sin",    u"cos",    u"tan",    u"cot",    u"sec",    u"csc",
                                             u"arcsin", u"arccos", u"arctan", u"arccot", u"arcsec", u"arccsc",
                                             u"ln",     u"log2,",  u"log",    u"log0.5,", u"log 2,", u"c"};
    static const char16_t* const kFactorials[] = {u"!", u"3!", u"-3!", u"21!", u"3!!", u"20!", u"2.5!", u"0!"};
    static const char16_t* const kOperators[] = {u"+",  u"-",  u"*",  u"/",  u"^",  u"--", u"+-",
                                                 u"-+-", u"*-", u"^-", u"/-", u"+", u"-", u"*"};
    static const char16_t* const kStray[] = {u",", u" ", u"!", u"ar", u"arc", u"lo", u"g", u"E", u"e", u"INF", u"-"};
    const auto pick = [&](const auto& table) {
        return table[rng() % (sizeof(table) / sizeof(table[0]))];
    };
    std::u16string text;
    const int terms = static_cast<int>(rng() % 10) + 1;
    for (int t = 0; t < terms; ++t) {
        if (t > 0)
            text += pick(kOperators);
        if (rng() % 4 == 0)
            text += u"-";
        // A name in front of the number, now and then two (only the inner one can take it).
        if (rng() % 2 == 0)
            text += pick(kNames);
        if (rng() % 16 == 0)
            text += pick(kNames);
        if (rng() % 5 == 0)
            text += pick(kFactorials);
        else
            text += pick(kNumbers);
        if (rng() % 5 == 0)
            text += pick(kFactorials);
        if (rng() % 16 == 0)
            text += pick(kStray);
    }
    return text;
}

TEST(Differential, FunctionRulesMatchTheStepByStepProcedure) {
    const long count = textCount(20000);
    std::mt19937 rng(20261217);
    long valued = 0;
    long notified = 0;
    for (long i = 0; i < count; ++i) {
        const std::u16string text = dense(rng);
        const ExactComparison c = compareExact(text);
        ASSERT_TRUE(c.same);
        valued += c.fast.value.empty() ? 0 : 1;
        notified += c.fast.notices.empty() ? 0 : 1;
    }
    // The comparison must reach the rewriting itself, not only texts that fail at once.
    EXPECT_GT(valued * 5, count) << valued << " of " << count << " texts gave a value";
    EXPECT_GT(notified * 20, count) << notified << " of " << count << " texts showed a notice";
}

// An inverse name is found through the short name it holds; these texts put the two side by
// side, at the very start and one or two places in, and hold a short name after a "c" that is
// no "arc".
TEST(Differential, ShortAndInverseNamesSideBySide) {
    const char16_t* const texts[] = {
        u"ccos1E+3arccos2E3sec.", u"ccos0.5+arccos0.5", u"xcos1",          u"arccos0.5+cos1",
        u"cos1+arccos0.5",        u"arcsin0.5+sin3",    u"sin3*arcsin0.5", u"csc2+arccsc2",
        u"arccsc2-csc2",          u"arcsec2+sec1+csc1", u"arcarcsin0.5",   u"arccsin0.5",
        u"arcsin-0.5+arcsin0.5",  u"2*arctan1-tan1",    u"acos1+arccot2",  u"rccot1+arccot1",
    };
    for (const char16_t* t : texts) {
        const std::u16string text(t);
        const ExactComparison c = compareExact(text);
        EXPECT_TRUE(c.same);
    }
}

// The first pass over a text takes eight places at a time and the rest one by one: every sign,
// name and sign pair at every place around those blocks, at the end of the text and just before it.
TEST(Differential, SignsAndNamesAtEveryPlace) {
    const char16_t* const tokens[] = {u"sin0.5", u"ln2",  u"log2,8",    u"3!",  u"2^3", u"2*3",
                                      u"6/3",    u"acos", u"arccos0.5", u"+-1", u"--1", u"tan1"};
    for (std::size_t length = 0; length < 26; ++length) {
        const std::u16string ones(length, u'1');
        for (const char16_t* token : tokens) {
            for (const std::u16string& text : {ones + u"+" + token, ones + u"+" + token + u"+1",
                                               std::u16string(token) + u"+" + ones, ones + token}) {
                const ExactComparison c = compareExact(text);
                EXPECT_TRUE(c.same);
            }
        }
    }
}

// Long texts of terms that mostly evaluate, with many sign pairs between them: they take the
// evaluator through many steps, through the global fold of many pairs at once, and through the
// growth of its text as long results replace short terms.
std::u16string longText(std::mt19937& rng) {
    static const char16_t* const kTerms[] = {u"0.5",    u"2",      u"3",   u"1.5",    u"1E-5",  u"2.5E-3",
                                             u"sin0.5", u"cos1",   u"tan1", u"sec0.5", u"csc1",  u"cot2",
                                             u"ln2",    u"log2,8", u"3!",  u"0!",     u"2^3",   u"arcsin0.5",
                                             u"arccos0.3", u"arctan2", u"arccot-1", u"arcsec2", u"arccsc3", u"-3!"};
    static const char16_t* const kOperators[] = {u"+", u"-", u"*", u"/", u"+-", u"--", u"*-", u"+", u"-", u"+-"};
    std::u16string text;
    const int terms = static_cast<int>(rng() % 61) + 20;
    for (int t = 0; t < terms; ++t) {
        if (t > 0)
            text += rng() % 40 == 0 ? u"-+-" : kOperators[rng() % 10];
        else if (rng() % 5 == 0)
            text += u"-";
        text += kTerms[rng() % (sizeof(kTerms) / sizeof(kTerms[0]))];
    }
    return text;
}

TEST(Differential, LongTextsMatchTheStepByStepProcedure) {
    const long count = textCount(1000, 10);
    std::mt19937 rng(171217);
    long valued = 0;
    long manyPairs = 0;
    for (long i = 0; i < count; ++i) {
        const std::u16string text = longText(rng);
        const ExactComparison c = compareExact(text);
        ASSERT_TRUE(c.same);
        valued += c.fast.value.empty() ? 0 : 1;
        long pairs = 0;
        for (std::size_t k = 1; k < text.size(); ++k)
            pairs += (text[k - 1] == u'-' || text[k - 1] == u'+') && text[k] == u'-' ? 1 : 0;
        manyPairs += pairs > 16 ? 1 : 0;
    }
    EXPECT_GT(valued * 3, count) << valued << " of " << count << " texts gave a value";
    EXPECT_GT(manyPairs * 10, count) << manyPairs << " of " << count << " texts held more than 16 sign pairs";
}

// Long texts in which most terms hold a name, every kind of name (and the short names inside the
// inverse ones) many times over in random order: a step takes the first of one kind while the
// searches for the others stand at different places, far behind or far ahead of it.
std::u16string longNameText(std::mt19937& rng) {
    static const char16_t* const kTerms[] = {
        u"sin1.5",  u"cos2",     u"tan0.5",   u"cot3",     u"sec1",      u"csc2",     u"arcsin0.5",
        u"arccos0.1", u"arctan3", u"arccot2", u"arcsec1.5", u"arccsc2", u"ln2.5",    u"log3,9",
        u"4!",      u"1.5^2",    u"2*3",      u"3.5",      u"sin-2",     u"cos1E-5"};
    static const char16_t* const kOperators[] = {u"+", u"-", u"*", u"+-", u"/"};
    std::u16string text;
    const int terms = static_cast<int>(rng() % 300) + 50;
    // Each text draws on a few kinds only, so that some kinds stand far apart.
    const std::size_t kinds = sizeof(kTerms) / sizeof(kTerms[0]);
    const std::size_t first = rng() % kinds;
    const std::size_t spread = 2 + rng() % (kinds - 1);
    for (int t = 0; t < terms; ++t) {
        if (t > 0)
            text += kOperators[rng() % 5];
        text += kTerms[(first + rng() % spread) % kinds];
    }
    return text;
}

// Compares `count` texts from generate(rng) with the step-by-step procedure, up to the first that
// differs, and counts in `valued` those that gave a value.
template <typename Generate>
void compareGenerated(long count, unsigned seed, Generate generate, long& valued) {
    std::mt19937 rng(seed);
    valued = 0;
    for (long i = 0; i < count; ++i) {
        const std::u16string text = generate(rng);
        const ExactComparison c = compareExact(text);
        ASSERT_TRUE(c.same) << "text " << i;
        valued += c.fast.value.empty() ? 0 : 1;
    }
}

TEST(Differential, LongNameTextsMatchTheStepByStepProcedure) {
    const long count = textCount(300, 20);
    long valued = 0;
    ASSERT_NO_FATAL_FAILURE(compareGenerated(count, 30241, longNameText, valued));
    EXPECT_GT(valued * 3, count) << valued << " of " << count << " texts gave a value";
}

// Texts of some thousands of characters with every kind of name, sign and sum in random order. Each
// rule then takes its last occurrence near the end and the next rule its first near the start,
// so the evaluator's working text moves its gap by long leaps, back and forth between the two
// regions of its buffer, while the results make it grow and the sign pairs fold near the gap.
TEST(Differential, TextsLongEnoughToLeapMatchTheStepByStepProcedure) {
    static const char16_t* const kTerms[] = {
        u"sin1.5",  u"cos2",     u"tan0.5",   u"cot3",     u"sec1",      u"csc2",     u"arcsin0.5",
        u"arccos0.1", u"arctan3", u"arccot2", u"arcsec1.5", u"arccsc2", u"ln2.5",    u"log3,9",
        u"4!",      u"1.5^2",    u"2*3",      u"3.5",      u"sin-2",     u"cos1E-5",
        // Results far longer than their text: the text outgrows the room it was given.
        u"20!",     u"9^19",     u"7^-9"};
    static const char16_t* const kOperators[] = {u"+", u"-", u"+", u"-", u"*", u"/", u"+-"};
    // After a leap the text outgrows its region: the sines at both ends take the gap to the end,
    // and the powers after them write results many times longer than their text.
    const auto repeated = [](std::u16string_view unit, int times) {
        std::u16string text;
        for (int t = 0; t < times; ++t)
            text += unit;
        return text;
    };
    for (const std::u16string& text : {u"sin1+" + repeated(u"9^19+", 1000) + u"sin2",
                                       u"cos1-" + repeated(u"7^-9-2+", 750) + u"cos2"}) {
        const ExactComparison c = compareExact(text);
        ASSERT_TRUE(c.same);
        ASSERT_FALSE(c.fast.value.empty());
    }
    const long count = textCount(6, 20000);
    std::mt19937 rng(91217);
    long valued = 0;
    for (long i = 0; i < count; ++i) {
        // Some of the kinds, at least two, so that a text with few names outgrows its room.
        std::vector<const char16_t*> kinds;
        while (kinds.size() < 2) {
            kinds.clear();
            for (const char16_t* term : kTerms)
                if (rng() % 2 == 0)
                    kinds.push_back(term);
        }
        // From 5,000 to 9,000 characters, whatever the kinds' lengths: long enough to leap (the
        // step-by-step procedure takes time in the square of the length).
        const std::size_t length = 5000 + rng() % 4000;
        std::u16string text = kinds[rng() % kinds.size()];
        while (text.size() < length) {
            text += kOperators[rng() % std::size(kOperators)];
            text += kinds[rng() % kinds.size()];
        }
        const ExactComparison c = compareExact(text);
        ASSERT_TRUE(c.same) << "text " << i;
        valued += c.fast.value.empty() ? 0 : 1;
    }
    EXPECT_GT(valued * 2, count) << valued << " of " << count << " texts gave a value";
}

// Long texts of functions joined by "+" and "-" (which a long text computes in one pass before
// the cycles), with now and then something that makes that pass wrong if it goes ahead: a
// function that fails or is no function, one without a sign on either side, one in a log's
// base, an "E" next to a sign, a factorial, a short name that waits behind an inverse one, a run
// of signs that takes more than one fold.
std::u16string sweptText(std::mt19937& rng) {
    static const char16_t* const kTerms[] = {
        u"sin1.5",  u"cos2",     u"tan0.5",    u"cot3",      u"sec1",     u"csc2",     u"arcsin0.5",
        u"arccos-0.1", u"arctan3", u"arccot2", u"arcsec1.5", u"arccsc2",  u"ln2.5",    u"sin-2",
        u"cos1E-5", u"tan+1",    u"sin.5",     u"cos2.",     u"arctan1E+3", u"sin-0.5", u"3.5",
        u"2",       u"log3,9",   u"1.5^2",     u"2*3",       u"6/3",      u"4!+0",     u"log2,8",
        u"log0.5,4", u"log10,0.001", u"log2,1E-5", u"log1.5,2.25", u"log2,1"};
    static const char16_t* const kHazards[] = {
        u"log1,5",    u"log-2,8",  u"log2,8,3",   u"log2,8!",     u"log2,0",   u"log2,-8",   u"log,8",
        u"3log2,8",   u"log2,8log2,8", u"log2,1E", u"log2,,8",
        u"arcsin2",   u"ln0",      u"ln-1",       u"cot0",        u"csc0",     u"arccos-2",  u"arcsec0",
        u"arccsc1E-20", u"1/0",    u"21!",        u"-3!",         u"x",        u"sinsin1",   u"cos1E",
        u"sinE+1",    u"2*sin1",   u"sin1*2",     u"5!+sin1",     u"1E+sin1",  u"1E-cos1",   u"log2+sin1,3",
        u"log2",      u"log2,sin1", u",sin1",     u"sin1,",       u"sin",      u"cosx1",     u"tanc1",
        u"sin1E+cos2", u"cos1E-sin1", u"arccot1+cot0*2+arcsin2*2", u"cot0*2+arcsin2*2", u"sin1^2",
        u"2^sin1",    u"3!!",      u"+-sin1",     u"--cos1",      u"csec1",    u"arcsin",    u"1E",
        u"cos1E+log2,8", u"sin2E-log3,9", u"arccot1+cot0+arcsin2", u"2-+-1", u"1+-+-2", u"-+-3", u"4+-+1"};
    static const char16_t* const kJoiners[] = {u"+", u"-", u"+", u"-", u"+", u"-", u"+-", u"--", u"*", u"/"};
    std::u16string text;
    const auto start = rng() % 8;
    text += start == 0 ? u"-" : start == 1 ? u"+" : start == 2 ? u"--" : start == 3 ? u"1-+-2+" : u"";
    const std::size_t length = 128 + rng() % 400;
    const auto hazards = rng() % 3; // none in a third of the texts: those compute in one pass
    std::vector<std::size_t> at;
    for (std::size_t h = 0; h < hazards; ++h)
        at.push_back(rng() % (length / 8 + 1));
    for (std::size_t t = 0; text.size() < length; ++t) {
        // Only "+" and "-" between the terms of a text without hazards, so that it computes in
        // one pass.
        if (t > 0)
            text += kJoiners[rng() % (hazards > 0 && rng() % 4 == 0 ? std::size(kJoiners) : 6)];
        const bool hazard = std::find(at.begin(), at.end(), t) != at.end();
        text += hazard ? kHazards[rng() % std::size(kHazards)] : kTerms[rng() % std::size(kTerms)];
    }
    return text;
}

TEST(Differential, LongFunctionTextsMatchTheStepByStepProcedure) {
    const long count = textCount(3000, 10);
    long valued = 0;
    ASSERT_NO_FATAL_FAILURE(compareGenerated(count, 181226, sweptText, valued));
    EXPECT_GT(valued * 3, count) << valued << " of " << count << " texts gave a value";
}

// The cases that such a pass must leave to the cycles, each in a text long enough for the pass,
// before and after a stretch of plain numbers.
TEST(Differential, FunctionsThatOnePassMustLeaveToTheCycles) {
    std::u16string numbers = u"0.5";
    while (numbers.size() < 150)
        numbers += u"+0.25-0.5";
    const char16_t* const cases[] = {
        // Two failures: taking "arccot1" first lets "cot0" fail before "arcsin2" does.
        u"arccot1+cot0+arcsin2", u"arccot1+cot0*2+arcsin2*2", u"arccot1+2*cot0+2*arcsin2",
        u"arccot1-cot0^2+arcsin2",
        // The log, taken first, makes the sign after "1E" an exponent sign, or reads past it.
        u"cos1E+log2,8", u"log2,1E+sin1", u"log2,1E-cos1",
        // Names in a log's base, or after a log without a comma.
        u"log2+sin1+1,3", u"sin1+log2+cos1", u"log2-arctan1-1,8", u"log2,8+log2-sin1+3,3",
        // A log whose value runs into a factorial or on over a second comma, one without a sign
        // before it, one whose base the cycles would still fold, one that fails.
        u"log2,8!+sin1", u"cos1-log2,3!", u"log2,8!", u"log2,3,4+sin1", u"2log2,8+sin1", u"log+-2,8+sin1",
        u"log1,8+log2,8",
        // Sign pairs before a name, and names whose neighbours are no sign.
        u"2+-sin1", u"2--cos1", u"5!+sin1", u"sin+cos1", u"2*sin1", u"sin1*2", u"tan1!", u"sin1E",
        // Sign runs that one fold leaves a "--" in: each function the cycles take folds them once
        // more before the sums come, and a failure shows how far they got.
        u"1-+-2+sin1+cos1", u"sin1+cos1-3-+-+-2", u"-+-1+cot3+sec1", u"sin1+2+-+-+-+-+-1", u"1-+-x+sin1"};
    for (const char16_t* c : cases) {
        for (const std::u16string& text : {numbers + u"+" + c, std::u16string(c) + u"+" + numbers}) {
            const ExactComparison comparison = compareExact(text);
            EXPECT_TRUE(comparison.same);
        }
    }
}

// Numbers joined by operators, sometimes a function or a minus: texts that mostly evaluate.
std::u16string simple(std::mt19937& rng) {
    static const char16_t* const kNumbers[] = {u"1", u"2", u"0.5", u"3.25", u"10", u"1E-5", u"7", u"0"};
    static const char16_t* const kOperators[] = {u"+", u"-", u"*", u"/", u"^", u"*-"};
    static const char16_t* const kPrefixes[] = {u"", u"", u"", u"-", u"sin", u"ln", u"2"};
    std::u16string text = kPrefixes[rng() % 7];
    const int n = static_cast<int>(rng() % 4) + 1;
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            text += kOperators[rng() % 6];
        text += kNumbers[rng() % 8];
    }
    return text;
}

TEST(Differential, BracketsMatchTheStepByStepProcedure) {
    const long count = textCount(20000);
    std::mt19937 rng(1216);
    static const char16_t* const kBrackets[] = {u"(", u")", u"[", u"]", u"{", u"}"};
    // Bare numbers as a bracket may hold them, in general form and just outside it.
    static const char16_t* const kBareNumbers[] = {
        u"0",      u"-0",     u"00",     u"007",    u"0.5",    u"0.50",  u"-0.5",   u"1.",     u".5",
        u"100",    u"1E2",    u"0.0001", u"0.00001", u"0.0001234", u"0.00012345678901234", u"0.000123456789012345",
        u"123456789012345", u"1234567890123456", u"999999999999999", u"99999999999999.9",
        u"12345678901234.5", u"1234567890123.45", u"0.1234567", u"0.3",  u"2.675",  u"1 ",    u" 1"};
    long valued = 0;
    for (long i = 0; i < count; ++i) {
        // Whole bracket pairs around generated pieces, with now and then a stray sign.
        std::u16string text;
        const int pieces = static_cast<int>(rng() % 5) + 1;
        for (int p = 0; p < pieces; ++p) {
            const int kind = static_cast<int>(rng() % 3);
            if (rng() % 10 == 0)
                text += kBrackets[rng() % 6];
            text += kBrackets[2 * kind];
            const unsigned content = rng() % 8;
            text += content < 2 ? generate(rng) : content < 4 ? kBareNumbers[rng() % std::size(kBareNumbers)] : simple(rng);
            text += kBrackets[2 * kind + 1];
            // A "!" reads the digits the bracket left, so it tells "0.5" from "0.50".
            static const char16_t* const kJoiners[] = {u"+", u"*", u"!+"};
            text += kJoiners[rng() % 3];
        }
        text += u"1";
        const Outcome fast = outcomeOf([&](NoticeSink& s) { return CalculateExpression(text, s); });
        const Outcome literal = outcomeOf([&](NoticeSink& s) { return literalCalculate(text, s); });
        ASSERT_TRUE(sameOutcome(text, fast, literal));
        valued += fast.value.empty() ? 0 : 1;
    }
    EXPECT_GT(valued * 20, count) << valued << " of " << count << " texts gave a value";
}

// Bracket values many times longer than their pairs: each stage's text outgrows the room it
// starts with, again and again.
TEST(Differential, BracketValuesLongerThanTheirPairs) {
    std::u16string round, nested;
    for (int i = 0; i < 300; ++i)
        round += u"(1/3)+";
    for (int i = 0; i < 100; ++i)
        nested += u"{[(1/7)*(2/7)]^[(1/9)]}-";
    for (const std::u16string& text : {round + u"1", nested + u"1"}) {
        const Outcome fast = outcomeOf([&](NoticeSink& s) { return CalculateExpression(text, s); });
        const Outcome literal = outcomeOf([&](NoticeSink& s) { return literalCalculate(text, s); });
        EXPECT_TRUE(sameOutcome(text, fast, literal));
        EXPECT_FALSE(fast.value.empty()) << fast.failure;
    }
}

} // namespace

namespace {

// Texts with more sign pairs than the evaluator's first survey lists (64) and around that number:
// the first fold, and every fold that the "--" left by "-+-" needs, goes over the whole text where
// it stands, while a step between the survey and the fold takes some pairs away.
TEST(Differential, TextsWithMoreSignPairsThanTheSurveyListsMatchTheStepByStepProcedure) {
    static const char16_t* const kTerms[] = {u"0.5", u"2",  u"3",   u"1.5", u"1E-5", u"2.5E-3", u"12",
                                             u"3!",  u"2^3", u"ln2", u"7",   u"0.125"};
    // "-+-" and "+--" leave a "--" that the next sum fails on: only now and then.
    static const char16_t* const kOperators[] = {u"+-", u"--", u"+-", u"*-", u"+", u"-", u"/-", u"-+-", u"+--"};
    const long count = textCount(400, 10);
    long valued = 0;
    ASSERT_NO_FATAL_FAILURE(compareGenerated(
        count, 64064,
        [](std::mt19937& rng) {
            std::u16string text;
            const int terms = static_cast<int>(rng() % 160) + 40;
            const bool unsettled = rng() % 4 == 0;
            for (int t = 0; t < terms; ++t) {
                if (t > 0)
                    text += kOperators[rng() % (unsettled && rng() % 8 == 0 ? std::size(kOperators) : 7)];
                text += kTerms[rng() % std::size(kTerms)];
            }
            return text;
        },
        valued));
    EXPECT_GT(valued * 3, count) << valued << " of " << count << " texts gave a value";
}

// RunCalculation takes a text without brackets straight to the evaluator, normalising it on the
// way: the same value, failure and notices as the procedure on NormalizeOperators' text, the
// expression as typed less one "=".
TEST(Differential, TypedTextsWithoutBracketsMatchTheStepByStepProcedure) {
    static const char16_t* const kPieces[] = {u"1",  u"2.5", u"3",  u"1,000", u"0.5", u"+",    u"-",
                                              u"*",  u"/",   u"^",  u"!",     u",",   u"\uFF0B", u"\uFF0D",
                                              u"\u00D7", u"\u00F7", u"log2,8", u"sin", u"arccos0.5", u"+-",
                                              u"--", u" ",   u"=",  u"E",     u"7"};
    const long count = textCount(20000);
    std::mt19937 rng(7731);
    long valued = 0;
    for (long i = 0; i < count; ++i) {
        std::u16string text;
        const int pieces = static_cast<int>(rng() % (i % 10 == 0 ? 120 : 12)) + 1;
        for (int p = 0; p < pieces; ++p)
            text += p % 2 == 0 && rng() % 4 != 0 ? kPieces[rng() % 5] : kPieces[rng() % std::size(kPieces)];
        evaltest::RecordingSink sink;
        const Calculation c = RunCalculation(text, 3, sink);
        const std::u16string_view expected =
            !text.empty() && text.back() == u'=' ? std::u16string_view(text).substr(0, text.size() - 1) : text;
        ASSERT_EQ(u8(c.expression), u8(expected));
        const Exact literal =
            exactOutcome([&](NoticeSink& s) { return literalCalculate(NormalizeOperators(expected), s); });
        Exact fast;
        fast.notices = sink.notices;
        if (c.status == CalculationStatus::Ok) {
            fast.value = u8(FormatGeneral(c.value));
            ASSERT_EQ(c.result, FormatDisplay(c.value, 3));
            ++valued;
        } else {
            ASSERT_EQ(c.status, CalculationStatus::Error) << u8(text);
        }
        ASSERT_EQ(fast.value, literal.value) << u8(text);
        ASSERT_EQ(c.status == CalculationStatus::Ok, literal.failure.empty()) << u8(text);
        if (!literal.failure.empty()) {
            const std::string failure = literal.failure.substr(literal.failure.find(": ") + 2);
            ASSERT_EQ(u8(c.detail), failure) << u8(text);
        }
        ASSERT_TRUE(fast.notices == literal.notices) << u8(text);
    }
    EXPECT_GT(valued * 10, count) << valued << " of " << count << " texts gave a value";
}

} // namespace
