#pragma once
// Number text: how values become text and text becomes values, the same under every locale.

#include <array>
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

// General number text in a buffer of its own, so that a rewriting step can write its result
// without allocating. It holds the longest such text (a sign, "0.", three zeros and 15 digits,
// or a sign, 15 digits with their point, "E-" and three exponent digits) and room for the
// formatting to copy digits in blocks of 16 past its end.
struct GeneralText {
    std::array<char16_t, 48> chars{};
    std::size_t size = 0;

    std::u16string_view view() const { return {chars.data(), size}; }
    void assign(std::u16string_view text) {
        size = text.copy(chars.data(), chars.size());
    }
};

// The 15-significant-digit general form in which values travel between rewriting steps.
std::u16string FormatGeneral(double value);
void FormatGeneral(double value, GeneralText& out);

// The display with a number of decimals ("%.Nf" of the result box). Throws FormatError for a
// negative count; counts above 18 show 2 decimals.
std::u16string FormatDisplay(double value, int decimals);

} // namespace eval
