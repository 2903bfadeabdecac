// The plain evaluator: rewrites a bracket-free text one operation at a time until a single
// number is left. Each cycle searches the whole text again from its first character.
#include "eval/rules.h"
#include "eval/scan.h"

#include <array>
#include <cmath>

namespace eval {

namespace rules {

namespace {

using detail::inNumber;
using detail::isDigit;
using detail::isExponentSign;
constexpr auto npos = std::u16string_view::npos;

struct FunctionName {
    std::u16string_view name;
    OperationCode code;
    bool shortName; // skipped where the name sits inside an inverse name ("arcsin" holds "sin")
};

constexpr std::array<FunctionName, 12> kFunctionNames{{
    {u"sin", OperationCode::opSin, true},
    {u"cos", OperationCode::opCos, true},
    {u"tan", OperationCode::opTan, true},
    {u"cot", OperationCode::opCot, true},
    {u"sec", OperationCode::opSec, true},
    {u"csc", OperationCode::opCsc, true},
    {u"arcsin", OperationCode::opArcSin, false},
    {u"arccos", OperationCode::opArcCos, false},
    {u"arctan", OperationCode::opArcTan, false},
    {u"arccot", OperationCode::opArcCot, false},
    {u"arcsec", OperationCode::opArcSec, false},
    {u"arccsc", OperationCode::opArcCsc, false},
}};

std::u16string splice(std::u16string_view text, std::size_t from, std::size_t to, std::u16string_view value) {
    std::u16string out;
    out.reserve(text.size() - (to - from) + value.size());
    out.append(text.substr(0, from));
    out.append(value);
    out.append(text.substr(to));
    return out;
}

// End of a number that starts at `from`: the first position that is not part of it.
std::size_t numberEnd(std::u16string_view text, std::size_t from) {
    std::size_t e = from;
    while (e < text.size() && inNumber(text, e))
        ++e;
    return e;
}

bool mayHoldName(std::u16string_view text) {
    return text.find_first_of(u"lsct") != npos;
}

} // namespace

std::u16string FoldSigns(std::u16string_view text) {
    // Replacing the first "--" again and again equals one pass from the left, because the "+"
    // it writes can never start or end another "--".
    std::u16string once;
    once.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'-' && i + 1 < text.size() && text[i + 1] == u'-') {
            once += u'+';
            ++i;
        } else {
            once += text[i];
        }
    }
    // "+-" -> "-" repeated: each "-" swallows every "+" right before it, including one that
    // only comes to stand there because an earlier fold removed what was between.
    std::u16string out;
    out.reserve(once.size());
    for (char16_t c : once) {
        if (c == u'-')
            while (!out.empty() && out.back() == u'+')
                out.pop_back();
        out += c;
    }
    return out;
}

bool IsPlainNumber(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        switch (text[i]) {
        case u'!':
        case u'^':
        case u'*':
        case u'/':
            return false;
        case u'+':
        case u'-':
            if (isExponentSign(text, i))
                break;
            if (text[i] == u'+' || i != 0)
                return false;
            break;
        default:
            break;
        }
    }
    if (mayHoldName(text)) {
        for (std::u16string_view name : {u"log", u"ln", u"sin", u"cos", u"tan", u"cot", u"sec", u"csc"})
            if (text.find(name) != npos)
                return false;
    }
    return true;
}

std::u16string ApplyFactorialRule(std::u16string_view text, NoticeSink& notices) {
    const std::size_t p = text.find(u'!');
    // Only digits count: the operand is the run of digits before "!", or everything from the
    // start when that run reaches the first character (so a leading "-" makes it negative).
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(p) - 1;
    while (i > 0 && isDigit(text[static_cast<std::size_t>(i)]))
        --i;
    const std::size_t start = i == 0 ? 0 : static_cast<std::size_t>(i + 1);
    const std::u16string r = ApplyOperation(text.substr(start, p - start), OperationCode::opFactorial, notices);
    return splice(text, start, p + 1, r);
}

std::u16string ApplyLogRule(std::u16string_view text, NoticeSink& notices) {
    const std::size_t h = text.find(u"log");
    const std::size_t a = h + 3;
    const std::size_t comma = text.find(u',', a);
    std::size_t e = text.size();
    if (comma != npos) {
        e = comma + 1;
        while (e < text.size() && (text[e] == u',' || inNumber(text, e)))
            ++e;
    }
    const std::u16string r = ApplyOperation(text.substr(a, e - a), OperationCode::opLog, notices);
    return splice(text, h, e, r);
}

std::u16string ApplyFunctionRule(std::u16string_view text, std::size_t at, std::size_t nameLength,
                                 OperationCode code, NoticeSink& notices) {
    const std::size_t a = at + nameLength;
    // The first character after the name always belongs to the argument (a sign or a space).
    const std::size_t e = a < text.size() ? numberEnd(text, a + 1) : text.size();
    const std::u16string r = ApplyOperation(text.substr(a, e - a), code, notices);
    return splice(text, at, e, r);
}

std::u16string ApplyBinaryRule(std::u16string_view text, std::size_t at, OperationCode code, NoticeSink& notices) {
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(at) - 1;
    while (i > 0 && inNumber(text, static_cast<std::size_t>(i)))
        --i;
    // Reaching the first character takes it in whatever it is: a leading "-" joins the left operand.
    const std::size_t start = i <= 0 ? 0 : static_cast<std::size_t>(i + 1);
    // The character right after the sign always belongs to the right operand ("2^-1", "2*-3").
    const std::size_t e = at + 1 < text.size() ? numberEnd(text, at + 2) : text.size();
    const std::u16string r = ApplyOperation(text.substr(start, e - start), code, notices);
    return splice(text, start, e, r);
}

std::u16string ApplySumRule(std::u16string_view text, NoticeSink& notices) {
    const std::size_t i = numberEnd(text, !text.empty() && text[0] == u'-' ? 1 : 0);
    if (i >= text.size() || (text[i] != u'+' && text[i] != u'-'))
        throw ConversionError(u"'" + std::u16string(text) + u"' is not a valid floating point value");
    const OperationCode code = text[i] == u'+' ? OperationCode::opAdd : OperationCode::opSubtract;
    // Unlike "^", "*" and "/", a sign right after "+" or "-" ends the right operand at once.
    const std::size_t j = numberEnd(text, i + 1);
    const std::u16string r = ApplyOperation(text.substr(0, j), code, notices);
    return splice(text, 0, j, r);
}

std::optional<std::u16string> RewriteOnce(std::u16string_view text, NoticeSink& notices) {
    if (IsPlainNumber(text))
        return std::nullopt;
    if (text.find(u'!') != npos)
        return ApplyFactorialRule(text, notices);
    if (mayHoldName(text)) {
        if (text.find(u"log") != npos)
            return ApplyLogRule(text, notices);
        if (const std::size_t h = text.find(u"ln"); h != npos)
            return ApplyFunctionRule(text, h, 2, OperationCode::opLn, notices);
        for (const FunctionName& f : kFunctionNames) {
            const std::size_t h = text.find(f.name);
            if (h == npos || (f.shortName && h > 0 && text[h - 1] == u'c'))
                continue;
            return ApplyFunctionRule(text, h, f.name.size(), f.code, notices);
        }
    }
    if (const std::size_t p = text.find(u'^'); p != npos)
        return ApplyBinaryRule(text, p, OperationCode::opPower, notices);
    if (const std::size_t p = text.find_first_of(u"*/"); p != npos)
        return ApplyBinaryRule(text, p, text[p] == u'*' ? OperationCode::opMultiply : OperationCode::opDivide,
                               notices);
    return ApplySumRule(text, notices);
}

} // namespace rules

double EvaluatePlain(std::u16string_view text, NoticeSink& notices) {
    // A loop, not one call per step: a long expression must not exhaust the stack.
    std::u16string current(text);
    for (;;) {
        current = rules::FoldSigns(current);
        std::optional<std::u16string> next = rules::RewriteOnce(current, notices);
        if (!next) {
            const double value = static_cast<double>(ReadNumber(current));
            if (std::isinf(value))
                ThrowOverflow();
            return value;
        }
        current = std::move(*next);
    }
}

} // namespace eval
