#pragma once
// Number text: how values become text and text becomes values, the same under every locale.

#include <cstdint>
#include <string>
#include <string_view>

namespace eval {

// Reads a number text into an extended value; throws ConversionError
// ("'%s' is not a valid floating point value") for anything else.
long double ReadNumber(std::u16string_view text);
// Non-throwing form; false when the text does not read.
bool TryReadNumber(std::u16string_view text, long double& value);

// Reads a 32-bit integer operand (decimal, or hexadecimal after "$", "x", "X", "0x", "0X");
// throws ConversionError ("''%s'' is not a valid integer value").
std::int32_t ReadInteger(std::u16string_view text);
bool TryReadInteger(std::u16string_view text, std::int32_t& value);

// The 15-significant-digit general form in which values travel between rewriting steps.
std::u16string FormatGeneral(double value);

// The display with a number of decimals ("%.Nf" of the result box). Throws FormatError for a
// negative count; counts above 18 show 2 decimals.
std::u16string FormatDisplay(double value, int decimals);

} // namespace eval
