// The plain evaluator: rewrites a bracket-free text one operation at a time until a single
// number is left. Each cycle looks for the first applicable rule from the text's first character.
#include "eval/rules.h"
#include "eval/scan.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace eval {

namespace {

using detail::inNumber;
using detail::isDigit;
using detail::isExponentSign;
using rules::Splice;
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

// The signs whose first occurrence decides a rule. A step never writes one of them back (a
// number text holds none), so the first occurrence can only move right.
constexpr std::array<char16_t, 4> kTracked{u'!', u'^', u'*', u'/'};

bool isNameLetter(char16_t c) { return c == u'l' || c == u's' || c == u'c' || c == u't'; }

// For each ASCII character: 0, the tracked sign's slot + 1, or kLetter for a letter names start with.
constexpr unsigned char kLetter = 0xFF;
constexpr auto kClass = [] {
    std::array<unsigned char, 128> table{};
    for (std::size_t k = 0; k < kTracked.size(); ++k)
        table[kTracked[k]] = static_cast<unsigned char>(k + 1);
    for (char16_t c : {u'l', u's', u'c', u't'})
        table[c] = kLetter;
    return table;
}();
bool isSignPair(char16_t a, char16_t b) { return (a == u'-' || a == u'+') && b == u'-'; }

// End of a number that starts at `from`: the first position that is not part of it.
std::size_t numberEnd(std::u16string_view text, std::size_t from) {
    std::size_t e = from;
    while (e < text.size() && inNumber(text, e))
        ++e;
    return e;
}

// The working text of one evaluation. It keeps what every cycle asks (is there a "!", where is
// the first "*"; is there anything to fold) up to date across splices, so a cycle costs about
// the size of its fragment rather than the length of the text. Splices near the start move the
// short prefix instead of the long rest.
class WorkingText {
public:
    explicit WorkingText(std::u16string_view text) { reset(text); }

    std::u16string_view view() const { return std::u16string_view(m_buf).substr(m_begin); }
    std::size_t size() const { return m_buf.size() - m_begin; }

    bool mayHoldName() const { return m_letters > 0; }

    // The first occurrence of a tracked sign, or npos.
    std::size_t first(char16_t sign) {
        const std::size_t k = slot(sign);
        if (m_count[k] == 0)
            return npos;
        const std::size_t at = view().find(sign, m_hint[k]);
        m_hint[k] = at == npos ? size() : at;
        return at;
    }

    // The sign folding of a cycle; nothing to do unless a "--" or "+-" stands in the text.
    void fold() {
        if (m_pairs > 0)
            reset(rules::FoldSigns(view()));
    }

    void apply(const Splice& s) {
        const std::size_t removed = s.to - s.from;
        const std::size_t added = s.value.size();
        const std::size_t pairsFrom = s.from == 0 ? 0 : s.from - 1;
        countChars(s.from, s.to, -1);
        countPairs(pairsFrom, s.to, -1);
        if (s.from < size() - s.to && m_begin + removed >= added) {
            // Move the prefix into place; the rest of the text stays where it is.
            const std::size_t newBegin = m_begin + removed - added;
            std::char_traits<char16_t>::move(m_buf.data() + newBegin, m_buf.data() + m_begin, s.from);
            m_begin = newBegin;
            std::char_traits<char16_t>::copy(m_buf.data() + m_begin + s.from, s.value.data(), added);
        } else {
            // Move the rest of the text into place behind the new value.
            const std::size_t restFrom = m_begin + s.to;
            const std::size_t restLength = m_buf.size() - restFrom;
            if (added > removed)
                m_buf.resize(m_buf.size() + (added - removed));
            std::char_traits<char16_t>::move(m_buf.data() + m_begin + s.from + added, m_buf.data() + restFrom,
                                             restLength);
            if (added < removed)
                m_buf.resize(m_buf.size() - (removed - added));
            std::char_traits<char16_t>::copy(m_buf.data() + m_begin + s.from, s.value.data(), added);
        }
        countChars(s.from, s.from + added, +1);
        countPairs(pairsFrom, s.from + added, +1);
        for (std::size_t& h : m_hint) {
            if (h >= s.to)
                h = h - removed + added;
            else if (h > s.from)
                h = s.from;
        }
    }

private:
    static std::size_t slot(char16_t sign) { return static_cast<std::size_t>(kClass[sign] - 1); }

    void reset(std::u16string_view text) {
        // A little room in front lets steps at the start grow their result without moving the rest.
        constexpr std::size_t kFrontRoom = 24;
        std::u16string buf;
        buf.reserve(kFrontRoom + text.size());
        buf.assign(kFrontRoom, u' ');
        buf += text;
        m_buf = std::move(buf);
        m_begin = kFrontRoom;
        m_count.fill(0);
        m_hint.fill(0);
        m_letters = 0;
        m_pairs = 0;
        countAll();
    }

    void countChars(std::size_t from, std::size_t to, int delta) {
        const std::u16string_view t = view();
        for (std::size_t i = from; i < to; ++i) {
            const char16_t c = t[i];
            if (c >= 128 || kClass[c] == 0)
                continue;
            if (kClass[c] == kLetter)
                m_letters += static_cast<std::size_t>(delta);
            else
                m_count[kClass[c] - 1] += static_cast<std::size_t>(delta);
        }
    }

    // countChars and countPairs over the whole text in one pass.
    void countAll() {
        const std::u16string_view t = view();
        char16_t previous = 0;
        for (const char16_t c : t) {
            if (isSignPair(previous, c))
                ++m_pairs;
            previous = c;
            if (c >= 128 || kClass[c] == 0)
                continue;
            if (kClass[c] == kLetter)
                ++m_letters;
            else
                ++m_count[kClass[c] - 1];
        }
    }

    // The "--" and "+-" pairs whose first character lies in [from, to).
    void countPairs(std::size_t from, std::size_t to, int delta) {
        const std::u16string_view t = view();
        for (std::size_t i = from; i < to && i + 1 < t.size(); ++i)
            if (isSignPair(t[i], t[i + 1]))
                m_pairs += static_cast<std::size_t>(delta);
    }

    std::u16string m_buf;
    std::size_t m_begin = 0;
    std::array<std::size_t, kTracked.size()> m_count{};
    std::array<std::size_t, kTracked.size()> m_hint{};
    std::size_t m_letters = 0;
    std::size_t m_pairs = 0;
};

// The rule order of one cycle on a folded text; nothing when the text is a plain number.
std::optional<Splice> nextStep(WorkingText& work, NoticeSink& notices) {
    const std::u16string_view text = work.view();
    const std::size_t bang = work.first(u'!');
    const std::size_t caret = work.first(u'^');
    const std::size_t product = std::min(work.first(u'*'), work.first(u'/'));
    if (bang == npos && caret == npos && product == npos && rules::IsPlainNumber(text))
        return std::nullopt;
    if (bang != npos)
        return rules::ApplyFactorialRule(text, notices);
    if (work.mayHoldName()) {
        if (const std::size_t h = text.find(u"log"); h != npos)
            return rules::ApplyLogRule(text, h, notices);
        if (const std::size_t h = text.find(u"ln"); h != npos)
            return rules::ApplyFunctionRule(text, h, 2, OperationCode::opLn, notices);
        for (const FunctionName& f : kFunctionNames) {
            const std::size_t h = text.find(f.name);
            if (h == npos || (f.shortName && h > 0 && text[h - 1] == u'c'))
                continue;
            return rules::ApplyFunctionRule(text, h, f.name.size(), f.code, notices);
        }
    }
    if (caret != npos)
        return rules::ApplyBinaryRule(text, caret, OperationCode::opPower, notices);
    if (product != npos)
        return rules::ApplyBinaryRule(text, product,
                                      text[product] == u'*' ? OperationCode::opMultiply : OperationCode::opDivide,
                                      notices);
    return rules::ApplySumRule(text, notices);
}

} // namespace

namespace rules {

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
    // only comes to stand there because an earlier fold removed what was between. A "--" made
    // here stays for the next cycle.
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
    if (std::any_of(text.begin(), text.end(), isNameLetter)) {
        for (std::u16string_view name : {u"log", u"ln", u"sin", u"cos", u"tan", u"cot", u"sec", u"csc"})
            if (text.find(name) != npos)
                return false;
    }
    return true;
}

Splice ApplyFactorialRule(std::u16string_view text, NoticeSink& notices) {
    const std::size_t p = text.find(u'!');
    // Only digits count: the operand is the run of digits before "!", or everything from the
    // start when that run reaches the first character (so a leading "-" makes it negative).
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(p) - 1;
    while (i > 0 && isDigit(text[static_cast<std::size_t>(i)]))
        --i;
    const std::size_t start = i == 0 ? 0 : static_cast<std::size_t>(i + 1);
    return {start, p + 1, ApplyOperation(text.substr(start, p - start), OperationCode::opFactorial, notices)};
}

Splice ApplyLogRule(std::u16string_view text, std::size_t at, NoticeSink& notices) {
    const std::size_t a = at + 3;
    // Everything up to the first comma is the base; after it commas and number characters go on.
    const std::size_t comma = text.find(u',', a);
    std::size_t e = text.size();
    if (comma != npos) {
        e = comma + 1;
        while (e < text.size() && (text[e] == u',' || inNumber(text, e)))
            ++e;
    }
    return {at, e, ApplyOperation(text.substr(a, e - a), OperationCode::opLog, notices)};
}

Splice ApplyFunctionRule(std::u16string_view text, std::size_t at, std::size_t nameLength, OperationCode code,
                         NoticeSink& notices) {
    const std::size_t a = at + nameLength;
    // The first character after the name always belongs to the argument (a sign or a space).
    const std::size_t e = a < text.size() ? numberEnd(text, a + 1) : text.size();
    return {at, e, ApplyOperation(text.substr(a, e - a), code, notices)};
}

Splice ApplyBinaryRule(std::u16string_view text, std::size_t at, OperationCode code, NoticeSink& notices) {
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(at) - 1;
    while (i > 0 && inNumber(text, static_cast<std::size_t>(i)))
        --i;
    // Reaching the first character takes it in whatever it is: a leading "-" joins the left operand.
    const std::size_t start = i <= 0 ? 0 : static_cast<std::size_t>(i + 1);
    // The character right after the sign always belongs to the right operand ("2^-1", "2*-3").
    const std::size_t e = at + 1 < text.size() ? numberEnd(text, at + 2) : text.size();
    return {start, e, ApplyOperation(text.substr(start, e - start), code, notices)};
}

Splice ApplySumRule(std::u16string_view text, NoticeSink& notices) {
    const std::size_t i = numberEnd(text, !text.empty() && text[0] == u'-' ? 1 : 0);
    if (i >= text.size() || (text[i] != u'+' && text[i] != u'-'))
        throw ConversionError(u"'" + std::u16string(text) + u"' is not a valid floating point value");
    const OperationCode code = text[i] == u'+' ? OperationCode::opAdd : OperationCode::opSubtract;
    // Unlike "^", "*" and "/", a sign right after "+" or "-" ends the right operand at once.
    const std::size_t j = numberEnd(text, i + 1);
    return {0, j, ApplyOperation(text.substr(0, j), code, notices)};
}

std::optional<std::u16string> RewriteOnce(std::u16string_view folded, NoticeSink& notices) {
    WorkingText work(folded);
    const std::optional<Splice> step = nextStep(work, notices);
    if (!step)
        return std::nullopt;
    work.apply(*step);
    return std::u16string(work.view());
}

} // namespace rules

double EvaluatePlain(std::u16string_view text, NoticeSink& notices) {
    // A loop, not one call per step: a long expression must not exhaust the stack.
    WorkingText work(text);
    for (;;) {
        work.fold();
        const std::optional<Splice> step = nextStep(work, notices);
        if (!step) {
            const double value = static_cast<double>(ReadNumber(work.view()));
            if (std::isinf(value))
                ThrowOverflow();
            return value;
        }
        work.apply(*step);
    }
}

} // namespace eval
