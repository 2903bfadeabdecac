#include "eval/evaluator.h"
#include "eval/scan.h"

#include <cmath>

namespace eval {

namespace {

// Whether a text holds an opening bracket of any kind. A text whose bracket counts balance and
// that holds none holds no bracket at all, so the bracket stages would leave it as it is.
bool holdsOpeningBracket(std::u16string_view text) {
    constexpr auto npos = std::u16string_view::npos;
    return detail::findChar(text, u'(') != npos || detail::findChar(text, u'[') != npos ||
           detail::findChar(text, u'{') != npos;
}

} // namespace

Calculation RunCalculation(std::u16string_view typed, int precision, NoticeSink& notices) {
    Calculation c;
    if (typed.empty())
        return c;
    std::u16string_view expression = typed;
    if (expression.back() == u'=')
        expression.remove_suffix(1); // only one "=" is dropped
    // The evaluation works on copies of its own that are gone when it returns; the expression is
    // copied into the result only then, so that a long line is not held a third time meanwhile.
    // The normalisation changes no bracket, so the typed text's counts are the normalised ones.
    if (const std::u16string_view message = UnbalancedBracketsMessage(expression); !message.empty()) {
        notices.notice(message, kCaptionNotice);
        c.status = CalculationStatus::Brackets;
        c.message = std::u16string(message);
        c.expression = std::u16string(expression);
        return c;
    }
    try {
        // A text without brackets is normalised straight into the evaluator's working text.
        c.value = holdsOpeningBracket(expression) ? CalculateExpression(NormalizeOperators(expression), notices)
                                                  : EvaluateTyped(expression, notices);
        c.hasValue = true;
        c.result = FormatDisplay(c.value, precision);
        c.status = CalculationStatus::Ok;
    } catch (const EvalError& e) {
        c.status = CalculationStatus::Error;
        c.message = std::u16string(kCalculationFailedMessage);
        c.detail = e.text();
    } catch (const std::exception& e) {
        // Out of memory on a huge text, say: still a failed calculation, not a crash.
        c.status = CalculationStatus::Error;
        c.message = std::u16string(kCalculationFailedMessage);
        c.detail = fromUtf8(e.what());
    }
    c.expression = std::u16string(expression);
    return c;
}

void ResultSum::add(std::u16string_view resultText) {
    m_sum = static_cast<double>(m_sum + ReadNumber(resultText));
    if (std::isinf(m_sum))
        ThrowOverflow();
}

} // namespace eval
