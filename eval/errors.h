#pragma once
// Failures of a calculation. Each carries the exact user-facing text, in UTF-16 as the
// window shows it; what() gives the same text in UTF-8 for terminals and logs of tests.

#include <stdexcept>
#include <string>
#include <string_view>

namespace eval {

std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

class EvalError : public std::runtime_error {
public:
    explicit EvalError(std::u16string text) : std::runtime_error(toUtf8(text)), m_text(std::move(text)) {}
    const std::u16string& text() const noexcept { return m_text; }

private:
    std::u16string m_text;
};

// A text that does not read as a number or an integer.
class ConversionError : public EvalError {
    using EvalError::EvalError;
};

// Invalid operation, division by zero or overflow in the arithmetic.
class ArithmeticError : public EvalError {
    using EvalError::EvalError;
};

// A display format that cannot be applied (a negative number of decimals).
class FormatError : public EvalError {
    using EvalError::EvalError;
};

inline constexpr std::u16string_view kInvalidOperationText = u"Invalid floating point operation";
inline constexpr std::u16string_view kDivisionByZeroText = u"Floating point division by zero";
inline constexpr std::u16string_view kOverflowText = u"Floating point overflow";

[[noreturn]] void ThrowInvalidOperation();
[[noreturn]] void ThrowDivisionByZero();
[[noreturn]] void ThrowOverflow();

} // namespace eval
