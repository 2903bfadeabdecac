// The whole calculation command without its window, on any UTF-16 text and any precision:
// it never throws, and its status, message, result and notices agree with the stages it is
// made of. On the bracket-free rest of the text, the evaluator (which keeps bookkeeping
// across steps) is compared with the step-by-step procedure built from the rewriting rules.
#include "fuzzcheck.h"

#include "eval/evaluator.h"
#include "eval/rules.h"

#include <algorithm>
#include <cmath>
#include <optional>

using fuzzcheck::Notice;
using fuzzcheck::Printable;
using fuzzcheck::RecordingSink;

namespace {

// What one evaluation gave: a value, or the failure's kind and text.
struct Outcome {
    bool valued = false;
    double value = 0;
    std::u16string failure;
    std::vector<Notice> notices;
};

template <typename Evaluate> Outcome OutcomeOf(Evaluate evaluate) {
    Outcome o;
    RecordingSink sink;
    try {
        o.value = evaluate(sink);
        o.valued = true;
    } catch (const eval::ConversionError& e) {
        o.failure = u"conversion: " + e.text();
    } catch (const eval::ArithmeticError& e) {
        o.failure = u"arithmetic: " + e.text();
    } catch (const eval::EvalError& e) {
        o.failure = u"other: " + e.text();
    }
    // Anything that is no EvalError escapes to libFuzzer, which reports it as a crash.
    o.notices = std::move(sink.notices);
    return o;
}

// Fold the signs, apply the first rule from scratch, repeat: the rules as written.
double StepByStep(std::u16string text, eval::NoticeSink& notices) {
    for (;;) {
        text = eval::rules::FoldSigns(text);
        std::optional<std::u16string> next = eval::rules::RewriteOnce(text, notices);
        if (!next) {
            const double v = static_cast<double>(eval::ReadNumber(text));
            if (std::isinf(v))
                eval::ThrowOverflow();
            return v;
        }
        text = std::move(*next);
    }
}

bool IsBracket(char16_t c) {
    return c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'{' || c == u'}';
}

void CheckDifferential(std::u16string_view normalised) {
    std::u16string plain(normalised);
    std::erase_if(plain, IsBracket);
    const Outcome fast = OutcomeOf([&](eval::NoticeSink& s) { return eval::EvaluatePlain(plain, s); });
    const Outcome literal = OutcomeOf([&](eval::NoticeSink& s) { return StepByStep(plain, s); });
    const std::string where = Printable(plain);
    FUZZ_CHECK(fast.valued == literal.valued,
               where + " fast: " + Printable(fast.failure) + " literal: " + Printable(literal.failure));
    if (fast.valued) {
        FUZZ_CHECK(fast.value == literal.value &&
                       eval::FormatGeneral(fast.value) == eval::FormatGeneral(literal.value),
                   where + " fast: " + Printable(eval::FormatGeneral(fast.value)) +
                       " literal: " + Printable(eval::FormatGeneral(literal.value)));
        FUZZ_CHECK(std::isfinite(fast.value), where);
    }
    FUZZ_CHECK(fast.failure == literal.failure,
               where + " fast: " + Printable(fast.failure) + " literal: " + Printable(literal.failure));
    FUZZ_CHECK(fast.notices == literal.notices, "notices differ for " + where);
    FUZZ_CHECK(fuzzcheck::AllEvaluationNotices(fast.notices), where);
}

void CheckCalculation(std::u16string_view typed, int precision) {
    RecordingSink sink;
    eval::Calculation c;
    try {
        c = eval::RunCalculation(typed, precision, sink);
    } catch (...) {
        fuzzcheck::Fail(__FILE__, __LINE__, "RunCalculation threw", Printable(typed));
    }
    const std::string where = Printable(typed) + " precision " + std::to_string(precision);
    if (typed.empty()) {
        FUZZ_CHECK(c.status == eval::CalculationStatus::Error && c.message.empty() && sink.notices.empty(),
                   where);
        return;
    }
    std::u16string expression(typed);
    if (expression.back() == u'=')
        expression.pop_back();
    FUZZ_CHECK(c.expression == expression, where);
    const std::u16string normalised = eval::NormalizeOperators(expression);
    const std::u16string_view unbalanced = eval::UnbalancedBracketsMessage(normalised);

    switch (c.status) {
    case eval::CalculationStatus::Brackets:
        FUZZ_CHECK(!unbalanced.empty() && c.message == unbalanced && !c.hasValue, where);
        FUZZ_CHECK(sink.notices.size() == 1 && sink.notices[0].text == unbalanced &&
                       sink.notices[0].caption == eval::kCaptionNotice,
                   where);
        return;
    case eval::CalculationStatus::Ok:
        FUZZ_CHECK(unbalanced.empty() && precision >= 0 && c.hasValue && std::isfinite(c.value), where);
        FUZZ_CHECK(c.message.empty() && c.detail.empty(), where);
        FUZZ_CHECK(c.result == eval::FormatDisplay(c.value, precision), where);
        break;
    case eval::CalculationStatus::Error:
        FUZZ_CHECK(unbalanced.empty() && c.message == eval::kCalculationFailedMessage && !c.detail.empty(),
                   where);
        // A value that then fails is a refused format: the negative precision.
        FUZZ_CHECK(!c.hasValue || precision < 0, where);
        break;
    }
    FUZZ_CHECK(fuzzcheck::AllEvaluationNotices(sink.notices), where);

    // The evaluation behind it, run again on its own: only EvalErrors leave the engine, and
    // they are what the calculation reported.
    const Outcome direct =
        OutcomeOf([&](eval::NoticeSink& s) { return eval::CalculateExpression(normalised, s); });
    FUZZ_CHECK(direct.notices == sink.notices, "notices differ: " + where);
    FUZZ_CHECK(direct.valued == c.hasValue, where);
    if (direct.valued)
        FUZZ_CHECK(direct.value == c.value, where);
    else
        FUZZ_CHECK(direct.failure.substr(direct.failure.find(u": ") + 2) == c.detail, where);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the precision: mostly 0 ... 10, sometimes above 18 or negative.
    const int precision = static_cast<int>(data[0] % 24) - 2;
    const std::u16string text = fuzzcheck::Text(data + 1, size - 1);
    CheckCalculation(text, precision);
    const std::u16string normalised = eval::NormalizeOperators(text);
    CheckDifferential(normalised);
    return 0;
}
