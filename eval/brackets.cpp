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

// Where a stage writes what it makes of the text: over the text itself, behind where it has
// read, as long as each value fits in what it replaces (a bare number in its brackets always
// does); from the first value that outgrows that, into a buffer of its own. A separate buffer
// from the start would cost a text of 100,000 bracketed arguments megabytes of fresh memory.
//
// A stage writes two short pieces for every pair (the text up to the pair and the pair's value),
// so short pieces are copied in place rather than by a call to append each (which took 5 to 8 %
// of the time of a text of 100,000 functions with bracketed arguments).
class StageText {
public:
    explicit StageText(std::u16string& text) : m_text(text) {}

    // The stage has read the text up to `at`; what it has not read must stay as it is.
    void readTo(std::size_t at) { m_read = at; }

    // A piece of the text that was read, or a value of the stage's own.
    void put(std::u16string_view piece) {
        if (!m_spilled && m_size + piece.size() > m_read)
            spill(piece.size());
        char16_t* to;
        if (m_spilled) {
            if (piece.size() > m_own.size() - m_size)
                m_own.resize(2 * m_own.size() + piece.size());
            to = m_own.data() + m_size;
        } else {
            to = m_text.data() + m_size;
        }
        // A piece of the text lies at or after where it goes, so a forward copy is safe.
        if (piece.size() <= 24) {
            for (std::size_t i = 0; i < piece.size(); ++i)
                to[i] = piece[i];
        } else {
            std::char_traits<char16_t>::move(to, piece.data(), piece.size());
        }
        m_size += piece.size();
    }

    // The rest of the text from `from` on follows what was put, and that becomes the text.
    void finish(std::size_t from) {
        readTo(m_text.size());
        put(std::u16string_view(m_text).substr(from));
        if (m_spilled) {
            m_own.resize(m_size);
            m_text = std::move(m_own);
        } else {
            m_text.resize(m_size);
        }
    }

private:
    void spill(std::size_t pieceSize) {
        m_own.assign(m_text.size() + 64 + pieceSize, u'\0');
        std::char_traits<char16_t>::copy(m_own.data(), m_text.data(), m_size);
        m_spilled = true;
    }

    std::u16string& m_text;
    std::u16string m_own;
    std::size_t m_size = 0;
    std::size_t m_read = 0;
    bool m_spilled = false;
};

// Runs one kind's stage: while an opening sign is left, replace the span from the first opening
// to the first closing sign by what reduce(inner, out) puts for it. A closing sign before the
// opening one (or none) leaves an empty inner text, which fails to evaluate. The text is
// rewritten in place, so a failure leaves it half-written.
//
// A value written back holds no bracket, and the text before a replaced pair holds neither sign
// of the kind (its opening sign was the first one, its closing sign the first one after it), so
// each search can go on where the previous pair ended: the stage is one pass over the text.
template <typename Reduce>
void reduceKind(std::u16string& text, char16_t open, char16_t close, Reduce reduce) {
    std::size_t a = findFrom(text, open, 0);
    if (a == npos)
        return;
    StageText out(text);
    std::size_t cursor = 0;
    for (; a != npos; a = findFrom(text, open, cursor)) {
        const std::size_t b = findFrom(text, close, cursor);
        const std::u16string_view whole(text);
        const bool paired = b != npos && b > a;
        out.readTo(paired ? b + 1 : a);
        out.put(whole.substr(cursor, a - cursor));
        reduce(paired ? whole.substr(a + 1, b - a - 1) : std::u16string_view(), out);
        if (!paired)
            return; // not reached: the empty inner text has already failed
        cursor = b + 1;
    }
    out.finish(cursor);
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
    return CalculateExpression(std::u16string(normalised), notices);
}

double CalculateExpression(std::u16string&& normalised, NoticeSink& notices) {
    std::u16string work(std::move(normalised));
    reduceKind(work, u'{', u'}',
               [&](std::u16string_view inner, StageText& out) { out.put(ReduceBrackets(inner, notices)); });
    reduceSquare(work, notices);
    reduceRound(work, notices);
    return EvaluatePlain(work, notices);
}

} // namespace eval
