#pragma once
// The root dialog's text rule. The calculator has no root operator, so an n-th root is
// written as the power with exponent 1/n; each added bracket pair is of the kind that lies
// outside every kind already present in what it encloses, in the calculator's bracket order
// (braces outside square brackets outside round brackets).

#include <string>
#include <string_view>

namespace root {

// 3 when the text holds "{", else 2 for "[", else 1 for "(", else 0. Only opening brackets
// count, and only whether they occur.
int BracketLevel(std::u16string_view text);

// The power that stands for the index-th root of the radicand, e.g. index "3" and
// radicand "8" give "(8)^(1/3)". Both texts are taken as typed; the calculation judges them.
// A radicand that already holds braces is left unwrapped, since no bracket kind lies outside them.
std::u16string InsertRootText(std::u16string_view index, std::u16string_view radicand);

} // namespace root
