#pragma once
// The rewriting steps of the plain evaluator, one function per rule family, so each can be
// pinned with its own before -> after table. All positions are 0-based here.

#include "eval/evaluator.h"

#include <optional>
#include <string>
#include <string_view>

namespace eval::rules {

// "--" -> "+" from the left, then "+-" -> "-" until none is left.
std::u16string FoldSigns(std::u16string_view text);

// True when the text is one number with at most a leading "-" and no operator or name.
bool IsPlainNumber(std::u16string_view text);

// Each Apply* makes one step of its rule on a text that the rule applies to.
std::u16string ApplyFactorialRule(std::u16string_view text, NoticeSink& notices);
std::u16string ApplyLogRule(std::u16string_view text, NoticeSink& notices);
// A named function whose name starts at `at`.
std::u16string ApplyFunctionRule(std::u16string_view text, std::size_t at, std::size_t nameLength,
                                 OperationCode code, NoticeSink& notices);
// "^", "*" or "/" at position `at`.
std::u16string ApplyBinaryRule(std::u16string_view text, std::size_t at, OperationCode code, NoticeSink& notices);
std::u16string ApplySumRule(std::u16string_view text, NoticeSink& notices);

// One cycle after sign folding: the rewritten text, or nothing when the text is a plain number.
std::optional<std::u16string> RewriteOnce(std::u16string_view folded, NoticeSink& notices);

} // namespace eval::rules
