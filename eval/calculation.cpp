#include "eval/evaluator.h"

#include <cmath>

namespace eval {

Calculation RunCalculation(std::u16string_view typed, int precision, NoticeSink& notices) {
    Calculation c;
    if (typed.empty())
        return c;
    c.expression = std::u16string(typed);
    if (c.expression.back() == u'=')
        c.expression.pop_back(); // only one "=" is dropped
    std::u16string normalised = NormalizeOperators(c.expression);
    if (const std::u16string_view message = UnbalancedBracketsMessage(normalised); !message.empty()) {
        notices.notice(message, kCaptionNotice);
        c.status = CalculationStatus::Brackets;
        c.message = std::u16string(message);
        return c;
    }
    try {
        c.value = CalculateExpression(std::move(normalised), notices);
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
    return c;
}

void ResultSum::add(std::u16string_view resultText) {
    m_sum = static_cast<double>(m_sum + ReadNumber(resultText));
    if (std::isinf(m_sum))
        ThrowOverflow();
}

} // namespace eval
