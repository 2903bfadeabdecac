#pragma once
// The rewriting steps of the plain evaluator as the rules state them, for the before -> after
// tables and as the reference the evaluator's faster bookkeeping is compared with. All
// positions are 0-based here.

#include "eval/evaluator.h"

#include <optional>
#include <string>
#include <string_view>

namespace eval::rules {

// "--" -> "+" from the left, then "+-" -> "-" until none is left.
std::u16string FoldSigns(std::u16string_view text);

// True when the text is one number with at most a leading "-" and no operator or name.
bool IsPlainNumber(std::u16string_view text);

// One cycle on an already folded text, every occurrence searched from the first character:
// the rewritten text, or nothing when it is a plain number.
std::optional<std::u16string> RewriteOnce(std::u16string_view folded, NoticeSink& notices);

} // namespace eval::rules
