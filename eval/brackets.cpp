// Bracket reduction: kind by kind, braces first, each pair cut between the first opening and
// the first closing sign of its kind and replaced by the number text of its inner value.
#include "eval/evaluator.h"
#include "eval/scan.h"

namespace eval {

namespace {

using detail::isDigit;
constexpr auto npos = std::u16string_view::npos;

// The first c in the text from `from` on, or npos.
std::size_t findFrom(std::u16string_view text, char16_t c, std::size_t from) {
    if (from >= text.size())
        return npos;
    const std::size_t at = detail::findChar(text.substr(from), c);
    return at == npos ? npos : from + at;
}

// The text a stage writes, short pieces copied in place: a stage writes two short pieces for every
// pair (the text up to the pair and the pair's value), and a call to append for each of them took
// 5 to 8 % of the time of a text of 100,000 functions with bracketed arguments. Grows, like a
// string, as values outgrow their pairs.
class StageText {
public:
    explicit StageText(std::size_t capacity) : m_text(capacity, u'\0') {}

    void put(std::u16string_view piece) {
        if (piece.size() > m_text.size() - m_size)
            m_text.resize(2 * m_text.size() + piece.size());
        char16_t* const to = m_text.data() + m_size;
        if (piece.size() <= 24) {
            for (std::size_t i = 0; i < piece.size(); ++i)
                to[i] = piece[i];
        } else {
            std::char_traits<char16_t>::copy(to, piece.data(), piece.size());
        }
        m_size += piece.size();
    }

    std::u16string take() && {
        m_text.resize(m_size);
        return std::move(m_text);
    }

private:
    std::u16string m_text;
    std::size_t m_size = 0;
};

// Runs one kind's stage: while an opening sign is left, replace the span from the first opening
// to the first closing sign by what reduce(inner, out) puts for it. A closing sign before the
// opening one (or none) leaves an empty inner text, which fails to evaluate.
//
// A value written back holds no bracket, and the text before a replaced pair holds neither sign
// of the kind (its opening sign was the first one, its closing sign the first one after it), so
// each search can go on where the previous pair ended: the stage is one pass over the text.
template <typename Reduce>
void reduceKind(std::u16string& text, char16_t open, char16_t close, Reduce reduce) {
    std::size_t a = findFrom(text, open, 0);
    if (a == npos)
        return;
    StageText out(text.size() + 64);
    std::size_t cursor = 0;
    for (; a != npos; a = findFrom(text, open, cursor)) {
        const std::size_t b = findFrom(text, close, cursor);
        const std::u16string_view whole(text);
        const bool paired = b != npos && b > a;
        out.put(whole.substr(cursor, a - cursor));
        reduce(paired ? whole.substr(a + 1, b - a - 1) : std::u16string_view(), out);
        if (!paired)
            return; // not reached: the empty inner text has already failed
        cursor = b + 1;
    }
    out.put(std::u16string_view(text).substr(cursor));
    text = std::move(out).take();
}

// Whether a text is a number exactly as general number text writes it: no sign, no zero before
// another digit of the whole part, a point only with a last decimal other than zero, at most 15
// significant digits, and a magnitude from 0.0001 to below 10^15 (general text writes smaller and
// larger values in exponent form). Reading such a text gives a value within a small part of a
// unit of its last digit, so writing that value back gives the text again.
bool isGeneralText(std::u16string_view t) {
    const std::size_t n = t.size();
    std::size_t i = 0;
    while (i < n && isDigit(t[i]))
        ++i;
    if (i == 0 || (t[0] == u'0' && i > 1))
        return false;
    const std::size_t whole = t[0] == u'0' ? 0 : i; // significant digits before the point
    if (i == n)
        return whole <= 15;
    if (t[i] != u'.' || t[n - 1] == u'0')
        return false;
    const std::size_t fraction = ++i;
    while (i < n && isDigit(t[i]))
        ++i;
    if (i != n || i == fraction)
        return false;
    std::size_t zeros = 0; // zeros right after the point of a number below one
    if (whole == 0)
        while (t[fraction + zeros] == u'0')
            ++zeros;
    return zeros <= 3 && whole + (n - fraction - zeros) <= 15;
}

void reduceRound(std::u16string& text, NoticeSink& notices) {
    // Most brackets hold a short text whose value is written back in place: without allocating,
    // and a bare number already in general form (the usual argument of a function) as it stands.
    reduceKind(text, u'(', u')', [&](std::u16string_view inner, StageText& out) {
        if (isGeneralText(inner)) {
            out.put(inner);
            return;
        }
        GeneralText value;
        FormatGeneral(EvaluatePlain(inner, notices), value);
        out.put(value.view());
    });
}

void reduceSquare(std::u16string& text, NoticeSink& notices) {
    reduceKind(text, u'[', u']',
               [&](std::u16string_view inner, StageText& out) { out.put(ReduceParentheses(inner, notices)); });
}

} // namespace

std::u16string ReduceParentheses(std::u16string_view text, NoticeSink& notices) {
    std::u16string work(text);
    reduceRound(work, notices);
    return FormatGeneral(EvaluatePlain(work, notices));
}

std::u16string ReduceBrackets(std::u16string_view text, NoticeSink& notices) {
    std::u16string work(text);
    reduceSquare(work, notices);
    reduceRound(work, notices);
    return FormatGeneral(EvaluatePlain(work, notices));
}

double CalculateExpression(std::u16string_view normalised, NoticeSink& notices) {
    std::u16string work(normalised);
    reduceKind(work, u'{', u'}',
               [&](std::u16string_view inner, StageText& out) { out.put(ReduceBrackets(inner, notices)); });
    reduceSquare(work, notices);
    reduceRound(work, notices);
    return EvaluatePlain(work, notices);
}

} // namespace eval
