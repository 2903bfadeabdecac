#pragma once
// The rewriting steps of the plain evaluator, one function per rule family, so each can be
// pinned with its own before -> after table. All positions are 0-based here.

#include "eval/evaluator.h"

#include <optional>
#include <string>
#include <string_view>

namespace eval::rules {

// One rewriting step: the characters [from, to) give way to value.
struct Splice {
    std::size_t from = 0;
    std::size_t to = 0;
    std::u16string value;
};

// "--" -> "+" from the left, then "+-" -> "-" until none is left.
std::u16string FoldSigns(std::u16string_view text);

// True when the text is one number with at most a leading "-" and no operator or name.
bool IsPlainNumber(std::u16string_view text);

// Each Apply* computes one step of its rule on a text that the rule applies to.
Splice ApplyFactorialRule(std::u16string_view text, NoticeSink& notices);
Splice ApplyLogRule(std::u16string_view text, std::size_t at, NoticeSink& notices);
// A named function whose name starts at `at`.
Splice ApplyFunctionRule(std::u16string_view text, std::size_t at, std::size_t nameLength, OperationCode code,
                         NoticeSink& notices);
// "^", "*" or "/" at position `at`.
Splice ApplyBinaryRule(std::u16string_view text, std::size_t at, OperationCode code, NoticeSink& notices);
Splice ApplySumRule(std::u16string_view text, NoticeSink& notices);

// One cycle on an already folded text: the rewritten text, or nothing when it is a plain number.
std::optional<std::u16string> RewriteOnce(std::u16string_view folded, NoticeSink& notices);

} // namespace eval::rules
