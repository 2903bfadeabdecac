// The plain evaluator: rewrites a bracket-free text one operation at a time until a single
// number is left. Each cycle applies the first rule of a fixed order at the first occurrence of
// its sign or name.
//
// Searching the whole text again at every cycle makes a long text quadratic, so the evaluator
// keeps what the cycles ask up to date across edits instead. It rests on one fact about the
// rules: a step writes back number text, which holds no "!", "^", "*", "/" and no lower-case
// letter, so no step creates an occurrence of one of those signs or of a name.
// The first occurrence of each can therefore only move right, and a position remembered for it
// stays good across every edit that does not cover it. Everything that can change through an
// edit (whether a "+" or "-" is an exponent sign, which sign pairs need folding) depends only on
// the characters next to the edit and is looked at there.
//
// Before the cycles, a long text whose functions are all sealed off from their neighbours by
// signs takes them in one pass (sweepFunctions), instead of one pass over the text per kind.
#include "eval/rules.h"
#include "eval/scan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace eval {

namespace {

using detail::findChar;
using detail::inNumber;
using detail::isDigit;
using detail::isExponentSign;
constexpr auto npos = std::u16string_view::npos;

// "log" and "ln", the six short names, then the six inverse names: the rule order. Each inverse
// name holds its short name right after a "c"; that is how the short rules tell them apart.
constexpr std::array<std::u16string_view, 14> kNames{u"log",    u"ln",     u"sin",    u"cos",    u"tan",
                                                      u"cot",    u"sec",    u"csc",    u"arcsin", u"arccos",
                                                      u"arctan", u"arccot", u"arcsec", u"arccsc"};
constexpr std::array<OperationCode, 14> kNameCodes{
    OperationCode::opLog,    OperationCode::opLn,     OperationCode::opSin,    OperationCode::opCos,
    OperationCode::opTan,    OperationCode::opCot,    OperationCode::opSec,    OperationCode::opCsc,
    OperationCode::opArcSin, OperationCode::opArcCos, OperationCode::opArcTan, OperationCode::opArcCot,
    OperationCode::opArcSec, OperationCode::opArcCsc};
// The start pass looks names up by their first letter; these are the groups it uses.
static_assert(kNames[0][0] == u'l' && kNames[1][0] == u'l');
static_assert(kNames[2][0] == u's' && kNames[6][0] == u's');
static_assert(kNames[3][0] == u'c' && kNames[5][0] == u'c' && kNames[7][0] == u'c');
static_assert(kNames[4][0] == u't');
static_assert(kNames[8][0] == u'a' && kNames[13][0] == u'a');
constexpr std::size_t kLog = 0;
constexpr std::size_t kLn = 1;
constexpr std::size_t kFirstShort = 2;
constexpr std::size_t kFirstInverse = 8; // names before this one make a text no plain number
static_assert([] {
    for (std::size_t k = kFirstInverse; k < kNames.size(); ++k)
        if (kNames[k].substr(0, 3) != u"arc" ||
            kNames[k].substr(3) != kNames[k - kFirstInverse + kFirstShort])
            return false;
    return true;
}());

bool isSign(char16_t c) { return c == u'+' || c == u'-'; }
bool isSignPair(char16_t a, char16_t b) { return isSign(a) && b == u'-'; }

// rules::FoldSigns over the characters [0, n) where they stand; returns the folded length. Both
// passes write no further than they have read.
std::size_t foldSignsInPlace(char16_t* text, std::size_t n) {
    // Replacing the first "--" again and again equals one pass from the left, because the "+"
    // it writes can never start or end another "--".
    std::size_t once = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (text[i] == u'-' && i + 1 < n && text[i + 1] == u'-') {
            text[once++] = u'+';
            ++i;
        } else {
            text[once++] = text[i];
        }
    }
    // "+-" -> "-" repeated: each "-" swallows every "+" right before it, including one that
    // only comes to stand there because an earlier fold removed what was between. A "--" made
    // here stays for the next cycle.
    std::size_t out = 0;
    for (std::size_t i = 0; i < once; ++i) {
        const char16_t c = text[i];
        if (c == u'-')
            while (out > 0 && text[out - 1] == u'+')
                --out;
        text[out++] = c;
    }
    return out;
}

// One rewriting step, before it is computed: the characters [from, to) give way to the result of
// ApplyOperation on the characters [argFrom, argTo) with the code.
struct Cut {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t argFrom = 0;
    std::size_t argTo = 0;
    OperationCode code = OperationCode::opAdd;
};

// A text with a gap where it was last edited. The rewriting edits near where it edited before
// (a rule takes its occurrences from the left, the sums at the start), so moving the gap costs
// about the size of the fragments rather than the length of the text.
//
// A long text gets a buffer of two regions. Once one rule has taken its last occurrence near the
// end, the next rule starts near the beginning, and moving the gap there would copy nearly the
// whole text. Instead the few characters after the gap join those before it, the text from the
// new place on stays where it is and becomes the part after the gap, and only the few characters
// before the new place move, to the start of the other region. The regions change roles at each
// such leap.
class GapText {
public:
    // `room`: the growth the text is expected to make, on top of a quarter of its length.
    GapText(std::u16string_view text, std::size_t room) { assign(text, room); }
    GapText() = default;

    // The gap's characters are never read, so the buffer is left uninitialised: room that the
    // steps never use costs no writing and, in a long text, no memory pages.
    void assign(std::u16string_view text, std::size_t room) {
        allocate(text.size() / 4 + room + kMinGap + text.size(), text.size());
        m_backStart = m_region - text.size();
        m_backEnd = m_region;
        std::copy(text.begin(), text.end(), m_buf.get() + m_backStart);
        m_gapStart = 0;
        m_shift = m_backStart;
    }

    // Room for a text of at most maxSize characters that the caller writes backwards, ending at
    // the returned place; settleBackwards(size) then takes the length it came to. The text lands
    // where assign() would have copied it, so it is written once instead of built elsewhere and
    // copied in.
    char16_t* prepareBackwards(std::size_t maxSize, std::size_t room) {
        allocate(maxSize / 4 + room + kMinGap + maxSize, maxSize);
        m_backEnd = m_region;
        m_gapStart = 0;
        return m_buf.get() + m_region;
    }

    void settleBackwards(std::size_t size) {
        m_backStart = m_region - size;
        m_shift = m_backStart;
    }

    std::size_t size() const { return m_gapStart + (m_backEnd - m_backStart); }

    // The whole text of one just assigned, whose gap is still at the start.
    std::u16string_view wholeAfterAssign() const {
        assert(m_gapStart == 0);
        return {m_buf.get() + m_backStart, size()};
    }
    // The whole text in one piece: as it stands where one part is empty, else gathered before the
    // gap.
    std::u16string_view whole() {
        if (m_gapStart == 0)
            return {m_buf.get() + m_backStart, size()};
        if (m_backStart == m_backEnd)
            return {m_buf.get() + m_frontAt, m_gapStart};
        return prefix(size());
    }

    // The whole text in one piece before the gap, to be rewritten where it stands; shrink() then
    // takes the length it came to, no more than it was.
    char16_t* gathered() {
        moveGap(size());
        return m_buf.get() + m_frontAt;
    }

    void shrink(std::size_t size) {
        assert(m_backStart == m_backEnd && size <= m_gapStart);
        m_gapStart = size;
        m_shift = m_backStart - m_gapStart;
    }

    // Unsigned arithmetic wraps, so i + m_shift is the buffer index of place i after the gap
    // wherever that part lies.
    char16_t operator[](std::size_t i) const { return m_buf[i < m_gapStart ? m_frontAt + i : i + m_shift]; }

    // The characters from i up to the gap or the end, in one piece (i < size()).
    std::u16string_view pieceFrom(std::size_t i) const {
        if (i < m_gapStart)
            return {m_buf.get() + m_frontAt + i, m_gapStart - i};
        return {m_buf.get() + (i + m_shift), size() - i};
    }

    // The characters [0, to) in one piece.
    std::u16string_view prefix(std::size_t to) {
        moveGap(to);
        return {m_buf.get() + m_frontAt, to};
    }

    void replace(std::size_t from, std::size_t to, std::u16string_view value) {
        moveGap(to);
        m_gapStart = from;
        if (value.size() > frontRoom())
            regrow(value.size());
        moveChars(m_buf.get() + m_frontAt + m_gapStart, value.data(), value.size());
        m_gapStart += value.size();
        m_shift = m_backStart - m_gapStart;
    }

private:
    static constexpr std::size_t kMinGap = 64;
    // Below this many characters to move back, moving them is cheaper than a leap, and a text
    // too short for one gets a single region.
    static constexpr std::size_t kMinLeap = 4096;

    // A buffer of one region, or of two for a text long enough to leap.
    void allocate(std::size_t region, std::size_t length) {
        m_region = region;
        m_twoRegions = length >= kMinLeap;
        m_buf = std::make_unique_for_overwrite<char16_t[]>(m_twoRegions ? 2 * region : region);
        m_frontAt = 0;
    }

    std::size_t capacity() const { return m_twoRegions ? 2 * m_region : m_region; }

    // Whether the part after the gap lies before the part before it: the part before the gap
    // starts the second region only after a leap, which leaves the part after it in the first.
    bool backFirst() const { return m_frontAt != 0; }

    // How far the part before the gap can grow: up to the part after it, or, where that part
    // lies in the first region, up to the end of the buffer.
    std::size_t frontRoom() const {
        return (backFirst() ? capacity() : m_backStart) - (m_frontAt + m_gapStart);
    }

    // The text laid out afresh, with room for `extra` more characters. The room grows in
    // proportion to the text, so growing costs linear time in all.
    [[gnu::noinline]] void regrow(std::size_t extra) {
        const std::size_t n = size();
        const std::size_t back = m_backEnd - m_backStart;
        std::unique_ptr<char16_t[]> old = std::move(m_buf);
        const std::size_t frontAt = m_frontAt;
        allocate(n + extra + n / 2 + kMinGap, n);
        std::copy(old.get() + frontAt, old.get() + frontAt + m_gapStart, m_buf.get());
        std::copy(old.get() + m_backStart, old.get() + m_backEnd, m_buf.get() + m_region - back);
        m_backStart = m_region - back;
        m_backEnd = m_region;
        m_shift = m_backStart - m_gapStart;
    }

    // The steps move a few characters at a time: a plain loop, or for the 8 to 32 characters of a
    // long number a few blocks of eight, beats a call to memmove there. The blocks overlap one
    // another as needed and are all read before any is written, so source and target may overlap.
    static void moveChars(char16_t* to, const char16_t* from, std::size_t count) {
#ifdef __SSE2__
        if (count >= 8 && count <= 32) {
            const auto load = [&](std::size_t at) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
            };
            const auto store = [&](std::size_t at, __m128i v) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), v);
            };
            if (count <= 16) {
                const __m128i head = load(0), tail = load(count - 8);
                store(0, head);
                store(count - 8, tail);
            } else {
                const __m128i a = load(0), b = load(8), c = load(count - 16), d = load(count - 8);
                store(0, a);
                store(8, b);
                store(count - 16, c);
                store(count - 8, d);
            }
            return;
        }
#endif
        if (count > 32) {
            std::char_traits<char16_t>::move(to, from, count);
        } else if (to < from) {
            for (std::size_t i = 0; i < count; ++i)
                to[i] = from[i];
        } else {
            for (std::size_t i = count; i > 0; --i)
                to[i - 1] = from[i - 1];
        }
    }

    [[gnu::always_inline]] void moveGap(std::size_t pos) {
        if (pos > m_gapStart) {
            const std::size_t count = pos - m_gapStart;
            // Where both parts share a stretch of the buffer, the characters move into the room
            // they leave.
            if (backFirst() && m_frontAt + pos > capacity())
                regrow(count);
            moveChars(m_buf.get() + m_frontAt + m_gapStart, m_buf.get() + m_backStart, count);
            m_backStart += count;
        } else if (pos < m_gapStart) {
            const std::size_t count = m_gapStart - pos;
            if (count >= kMinLeap && canLeap(pos, count)) {
                leap(pos);
                return;
            }
            if (backFirst() && count > m_backStart)
                regrow(0);
            moveChars(m_buf.get() + m_backStart - count, m_buf.get() + m_frontAt + pos, count);
            m_backStart -= count;
        }
        m_gapStart = pos;
        m_shift = m_backStart - m_gapStart;
    }

    // A leap pays where it moves far fewer characters than moving the gap would, and the whole
    // text fits in one region.
    bool canLeap(std::size_t pos, std::size_t count) const {
        return m_twoRegions && size() <= m_region && 2 * (m_backEnd - m_backStart + pos) < count;
    }

    // Moves the gap far back to pos by moving only what lies after the gap and before pos.
    [[gnu::noinline]] void leap(std::size_t pos) {
        const std::size_t n = size();
        char16_t* const buf = m_buf.get();
        // The part after the gap joins the part before it: the whole text stands in one piece in
        // the region of that part.
        moveChars(buf + m_frontAt + m_gapStart, buf + m_backStart, m_backEnd - m_backStart);
        const std::size_t other = m_frontAt == 0 ? m_region : 0;
        std::copy(buf + m_frontAt, buf + m_frontAt + pos, buf + other);
        m_backStart = m_frontAt + pos;
        m_backEnd = m_frontAt + n;
        m_frontAt = other;
        m_gapStart = pos;
        m_shift = m_backStart - m_gapStart;
    }

    std::unique_ptr<char16_t[]> m_buf;
    std::size_t m_region = 0;    // the size of a region
    bool m_twoRegions = false;
    std::size_t m_frontAt = 0;   // the part before the gap is m_buf[m_frontAt, m_frontAt + m_gapStart)
    std::size_t m_gapStart = 0;
    std::size_t m_backStart = 0; // the part after the gap is m_buf[m_backStart, m_backEnd)
    std::size_t m_backEnd = 0;
    std::size_t m_shift = 0;     // m_backStart - m_gapStart, wrapping
};

// The first place in a piece where the whole of a name stands, or npos. A text of many kinds of
// names holds each first letter many times over ("c" stands in six of the names, three times in
// "arccsc"), so the first letter and the last two are screened together, eight places at a time
// where the processor offers it; together they tell every two names apart.
std::size_t findName(std::u16string_view piece, std::u16string_view name) {
    const std::size_t length = name.size();
    if (piece.size() < length)
        return npos;
    const std::size_t starts = piece.size() - length + 1; // places where the whole name fits
    std::size_t i = 0;
#ifdef __SSE2__
    const std::size_t second = length - 2; // "ln" screens its "l" twice
    const std::size_t third = length - 1;
    const __m128i first = _mm_set1_epi16(static_cast<short>(name[0]));
    const __m128i secondLetter = _mm_set1_epi16(static_cast<short>(name[second]));
    const __m128i lastLetter = _mm_set1_epi16(static_cast<short>(name[third]));
    const auto load = [&](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece.data() + at));
    };
    // The last load of a block reads up to i + third + 7, which lies inside the piece as long as
    // the block's eight places are places where the name fits.
    for (; i + 8 <= starts; i += 8) {
        const __m128i ends = _mm_and_si128(_mm_cmpeq_epi16(load(i + second), secondLetter),
                                           _mm_cmpeq_epi16(load(i + third), lastLetter));
        const __m128i hits = _mm_and_si128(_mm_cmpeq_epi16(load(i), first), ends);
        auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
        while (mask != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
            if (piece.substr(at, length) == name)
                return at;
            mask &= mask - 1;
            mask &= mask - 1; // both bytes of the character
        }
    }
#endif
    for (; i < starts; ++i)
        if (piece[i] == name[0] && piece.substr(i, length) == name)
            return i;
    return npos;
}

// How many characters at the start of a piece are number characters (digits, ".", "E"). The
// numbers a function leaves have 15 digits or more, so eight characters are tested at a time
// where the processor offers it.
std::size_t numberCharRun(std::u16string_view piece) {
    std::size_t k = 0;
#ifdef __SSE2__
    const __m128i belowZero = _mm_set1_epi16(u'0' - 1);
    const __m128i aboveNine = _mm_set1_epi16(u'9' + 1);
    const __m128i point = _mm_set1_epi16(u'.');
    const __m128i capitalE = _mm_set1_epi16(u'E');
    for (; k + 8 <= piece.size(); k += 8) {
        // Characters from U+8000 on compare as negative: no digit, as they should be.
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(piece.data() + k));
        const __m128i digit = _mm_and_si128(_mm_cmpgt_epi16(c, belowZero), _mm_cmplt_epi16(c, aboveNine));
        const __m128i number =
            _mm_or_si128(digit, _mm_or_si128(_mm_cmpeq_epi16(c, point), _mm_cmpeq_epi16(c, capitalE)));
        const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(number)) & 0xffffu;
        if (other != 0)
            return k + static_cast<std::size_t>(std::countr_zero(other)) / 2;
    }
#endif
    while (k < piece.size() && detail::isNumberChar(piece[k]))
        ++k;
    return k;
}

// numberEnd over the pieces of a gap text: most characters are looked at without asking
// which side of the gap they are on.
std::size_t numberEnd(const GapText& text, std::size_t from) {
    std::size_t e = from;
    while (e < text.size()) {
        const std::u16string_view piece = text.pieceFrom(e);
        const std::size_t k = numberCharRun(piece);
        e += k;
        if (k == piece.size())
            continue;
        if (!isExponentSign(text, e))
            break;
        ++e;
    }
    return e;
}

// End of a number that starts at `from`: the first position that is not part of it.
template <typename Text> std::size_t numberEnd(const Text& text, std::size_t from) {
    std::size_t e = from;
    while (e < text.size() && inNumber(text, e))
        ++e;
    return e;
}

// "!" at p. Only digits count: the operand is the run of digits before "!", or everything from
// the start when that run reaches the first character (so a leading "-" makes it negative).
template <typename Text> Cut cutFactorial(const Text& text, std::size_t p) {
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(p) - 1;
    while (i > 0 && isDigit(text[static_cast<std::size_t>(i)]))
        --i;
    const std::size_t start = i == 0 ? 0 : static_cast<std::size_t>(i + 1);
    return {start, p + 1, start, p, OperationCode::opFactorial};
}

// "log" at `at`: everything up to the first comma is the base; after it commas and number
// characters go on.
template <typename Text> Cut cutLog(const Text& text, std::size_t at) {
    const std::size_t a = at + 3;
    std::size_t comma = a;
    while (comma < text.size() && text[comma] != u',')
        ++comma;
    std::size_t e = text.size();
    if (comma < text.size()) {
        e = comma + 1;
        while (e < text.size() && (text[e] == u',' || inNumber(text, e)))
            ++e;
    }
    return {at, e, a, e, OperationCode::opLog};
}

// A named function whose name starts at `at`. The first character after the name always
// belongs to the argument (a sign or a space).
template <typename Text>
Cut cutFunction(const Text& text, std::size_t at, std::size_t nameLength, OperationCode code) {
    const std::size_t a = at + nameLength;
    const std::size_t e = a < text.size() ? numberEnd(text, a + 1) : text.size();
    return {at, e, a, e, code};
}

// "^", "*" or "/" at `at`.
template <typename Text> Cut cutBinary(const Text& text, std::size_t at, OperationCode code) {
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(at) - 1;
    while (i > 0 && inNumber(text, static_cast<std::size_t>(i)))
        --i;
    // Reaching the first character takes it in whatever it is: a leading "-" joins the left operand.
    const std::size_t start = i <= 0 ? 0 : static_cast<std::size_t>(i + 1);
    // The character right after the sign always belongs to the right operand ("2^-1", "2*-3").
    const std::size_t e = at + 1 < text.size() ? numberEnd(text, at + 2) : text.size();
    return {start, e, start, e, code};
}

// "+" or "-" after the first number; nothing when no such sign follows it.
template <typename Text> std::optional<Cut> cutSum(const Text& text) {
    const std::size_t i = numberEnd(text, text.size() > 0 && text[0] == u'-' ? 1 : 0);
    if (i >= text.size() || !isSign(text[i]))
        return std::nullopt;
    const OperationCode code = text[i] == u'+' ? OperationCode::opAdd : OperationCode::opSubtract;
    // Unlike "^", "*" and "/", a sign right after "+" or "-" ends the right operand at once.
    const std::size_t j = numberEnd(text, i + 1);
    return Cut{0, j, 0, j, code};
}

[[noreturn]] void throwNotANumber(std::u16string_view text) {
    throw ConversionError(u"'" + std::u16string(text) + u"' is not a valid floating point value");
}

// The signs whose first occurrence decides a rule.
constexpr std::array<char16_t, 4> kTracked{u'!', u'^', u'*', u'/'};

// The bits of a set of signs and names (WorkingText's live set): one for each tracked sign, then
// one for each name.
constexpr std::uint32_t signBit(std::size_t k) { return std::uint32_t{1} << k; }
constexpr std::uint32_t nameBit(std::size_t k) { return std::uint32_t{1} << (kTracked.size() + k); }

#ifdef __SSE2__
// The lanes of eight characters that hold c.
inline __m128i lanesOf(__m128i chars, char16_t c) {
    return _mm_cmpeq_epi16(chars, _mm_set1_epi16(static_cast<short>(c)));
}

// The lanes of c0 and c1 (the text and the text one character on) where a name's first two
// letters stand, added to its accumulator: a fold over "log", "ln" and the short names.
template <std::size_t... K>
void accumulateLeads(__m128i (&found)[sizeof...(K)], __m128i c0, __m128i c1, std::index_sequence<K...>) {
    ((found[K] = _mm_or_si128(found[K], _mm_and_si128(lanesOf(c0, kNames[K][0]), lanesOf(c1, kNames[K][1])))),
     ...);
}
#endif

// One pass over a text: which tracked signs stand in it and which of the names before the
// inverse ones may (their first two letters stand together), as live bits; and, in `pairs`,
// every place where a sign is followed by "-", from the left, the first `limit` of them
// (`overflow` tells whether there were more). Eight places at a time where the processor offers
// it: the pass is over the whole text at the start of every calculation.
[[gnu::noinline]] std::uint32_t surveyText(std::u16string_view text, std::vector<std::size_t>& pairs,
                                            std::size_t limit, bool& overflow) {
    const std::size_t n = text.size();
    overflow = false;
    const auto addPair = [&](std::size_t at) {
        if (pairs.size() < limit)
            pairs.push_back(at);
        else
            overflow = true;
    };
    std::uint32_t present = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    const auto load = [&](std::size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    };
    __m128i signs[kTracked.size()] = {};
    __m128i leads[kFirstInverse] = {};
    for (; i + 9 <= n; i += 8) {
        const __m128i c0 = load(i);
        const __m128i c1 = load(i + 1);
        for (std::size_t k = 0; k < kTracked.size(); ++k)
            signs[k] = _mm_or_si128(signs[k], lanesOf(c0, kTracked[k]));
        accumulateLeads(leads, c0, c1, std::make_index_sequence<kFirstInverse>());
        const __m128i sign = _mm_or_si128(lanesOf(c0, u'+'), lanesOf(c0, u'-'));
        const __m128i pair = _mm_and_si128(sign, lanesOf(c1, u'-'));
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(pair)); mask != 0; mask &= mask - 1) {
            addPair(i + static_cast<std::size_t>(std::countr_zero(mask)) / 2);
            mask &= mask - 1; // both bytes of the character
        }
    }
    for (std::size_t k = 0; k < kTracked.size(); ++k)
        if (_mm_movemask_epi8(signs[k]) != 0)
            present |= signBit(k);
    for (std::size_t k = 0; k < kFirstInverse; ++k)
        if (_mm_movemask_epi8(leads[k]) != 0)
            present |= nameBit(k);
#endif
    for (; i < n; ++i) {
        const char16_t c = text[i];
        const char16_t next = i + 1 < n ? text[i + 1] : u'\0';
        for (std::size_t k = 0; k < kTracked.size(); ++k)
            if (c == kTracked[k])
                present |= signBit(k);
        for (std::size_t k = 0; k < kFirstInverse; ++k)
            if (c == kNames[k][0] && next == kNames[k][1])
                present |= nameBit(k);
        if (isSignPair(c, next))
            addPair(i);
    }
    return present;
}

#ifdef __SSE2__
// All ones in the lanes of the eight characters from `at` that are lower-case letters.
__m128i letterLanes(const char16_t* at) {
    // c - 'a' wraps below "a", so it is at most 25 exactly for the letters.
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i fromA = _mm_sub_epi16(c, _mm_set1_epi16(u'a'));
    return _mm_cmpeq_epi16(_mm_subs_epu16(fromA, _mm_set1_epi16(u'z' - u'a')), _mm_setzero_si128());
}
#endif

// The lower-case letters of a text, eight places at a time where the processor offers it.
std::size_t countLetters(std::u16string_view text) {
    std::size_t count = 0;
    std::size_t i = 0;
#ifdef __SSE2__
    while (i + 8 <= text.size()) {
        // Each lane counts the letters at its place, up to 2^15 blocks before the lanes are
        // added up.
        __m128i lanes = _mm_setzero_si128();
        const std::size_t end = std::min(text.size(), i + 8 * (std::size_t{1} << 15));
        for (; i + 8 <= end; i += 8)
            lanes = _mm_sub_epi16(lanes, letterLanes(text.data() + i)); // a letter's lane holds -1
        alignas(16) std::uint16_t counts[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(counts), lanes);
        for (const std::uint16_t lane : counts)
            count += lane;
    }
#endif
    for (; i < text.size(); ++i)
        count += text[i] >= u'a' && text[i] <= u'z' ? 1 : 0;
    return count;
}

// A function or a logarithm puts up to 22 characters of number text where its name and
// argument stood, so a text of many of them grows by far more than the gap a text of
// sums and products needs. Growing the gap as it fills copies the whole text each time and
// fills fresh memory; setting the room aside at once does that once. Every name has at
// least two letters, so eight characters per letter, with the quarter of the length, about
// covers what the steps add; past that the gap still grows as before.
std::size_t roomForNames(std::size_t letters) { return 8 * letters; }

// The first lower-case letter from `from` on, or npos; eight places at a time where the
// processor offers it.
std::size_t findLetter(std::u16string_view text, std::size_t from) {
    std::size_t i = from;
#ifdef __SSE2__
    for (; i + 8 <= text.size(); i += 8) {
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(letterLanes(text.data() + i)));
        if (mask != 0)
            return i + static_cast<std::size_t>(std::countr_zero(mask)) / 2;
    }
#endif
    for (; i < text.size(); ++i)
        if (text[i] >= u'a' && text[i] <= u'z')
            return i;
    return npos;
}

// Whether three signs ("+" or "-") stand in a row anywhere. A run of signs that one fold leaves
// unsettled has at least three: a fold turns each "--" into "+" and drops every "+" before a "-",
// so a run keeps a "--" only where two groups of "-" stand apart ("-+-" folds to "--").
bool hasThreeSigns(std::u16string_view text) {
    std::size_t i = 0;
#ifdef __SSE2__
    const __m128i plus = _mm_set1_epi16(u'+');
    const __m128i minus = _mm_set1_epi16(u'-');
    const auto signs = [&](std::size_t at) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        return _mm_or_si128(_mm_cmpeq_epi16(c, plus), _mm_cmpeq_epi16(c, minus));
    };
    // The runs that start at the eight places from i.
    for (; i + 10 <= text.size(); i += 8)
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(signs(i), signs(i + 1)), signs(i + 2))) != 0)
            return true;
#endif
    for (; i + 2 < text.size(); ++i)
        if (isSign(text[i]) && isSign(text[i + 1]) && isSign(text[i + 2]))
            return true;
    return false;
}

// Which of "ln", the short and the inverse names starts at p: its index in kNames, or nothing.
std::optional<std::size_t> functionNameAt(std::u16string_view text, std::size_t p) {
    const std::u16string_view rest = text.substr(p);
    if (rest.starts_with(u"arc")) {
        for (std::size_t k = kFirstInverse; k < kNames.size(); ++k)
            if (rest.starts_with(kNames[k]))
                return k;
        return std::nullopt;
    }
    for (std::size_t k = kLn; k < kFirstInverse; ++k)
        if (rest.starts_with(kNames[k]))
            return k;
    return std::nullopt;
}

// A function the one pass below takes: where its name starts and its argument ends, and which
// name it is. Kept small because a long text holds many of them.
struct SweptCut {
    std::uint32_t from;
    std::uint32_t to;
    std::uint8_t name;
};

// Below this length a text is left to the cycles alone: one pass pays where many names stand.
constexpr std::size_t kMinSweep = 128;

// The functions (logarithms among them) of a long text in one pass, where that provably ends as
// the cycles would.
//
// The cycles take the functions kind by kind, each kind from the left, so a text of many kinds
// goes through its whole length once for every kind. But a function whose cut is sealed off
// from its neighbours gives the same value whenever it is taken, and taking it changes no
// other cut: the character before its name is a "+" or "-" that follows a digit or a point (or
// it stands at the start), so no cut on its left reaches into it and no sign there can turn
// into an exponent sign; its argument ends at a "+" or "-" after anything but an "E" (or at the
// end), so no cut on its right reaches into it either, whatever comes to stand after that
// sign. A log is such a function too: its cut runs over its base, up to the first comma after
// its name, and over the commas and number characters after that comma. Whatever stands in its
// base it reads as the cycles would, which take the logs before any other name: a name or a "!"
// there makes the base no number, and the pass fails. The factorials, which the rules take
// before anything else, then take the same cuts as well (a factorial's digits stop at the sign
// before a sealed cut, and a sealed cut ends at a sign, never at a "!"), and their notices come
// before any function's in both orders.
//
// Every cycle also folds the text's sign runs once, so the cycles that the pass saves would have
// folded them that many more times. That changes nothing as long as one fold settles every run,
// which it does unless three signs stand in a row somewhere: "1-+-2" is "1--2" after one fold
// and "1+2" after two, and a sum taken in between fails.
//
// What can differ is the order among the functions themselves (a short name is passed over
// while its first occurrence stands inside an inverse one), which shows only in which failure
// comes first. So the pass is all or nothing: every function of the text must be sealed and
// compute without a notice or a failure, or the text is left to the cycles as it stands.
// Factorials, powers, products and sums stay for the cycles.
//
// On success `out` is the working text: the text with every function replaced by its value and
// the sign pair that a negative value makes folded at once, as the next cycle would fold it.
//
// Memory matters as much as steps here: every megabyte of fresh memory is hundreds of pages the
// system has to fault in, which on some machines took as long as the functions themselves. So
// the cuts are kept small, and the new text is written straight into the working text's buffer
// rather than built in a string of its own and copied.
bool sweepFunctions(std::u16string_view text, std::size_t letters, GapText& out) {
    const std::size_t n = text.size();
    if (n > std::numeric_limits<std::uint32_t>::max() || hasThreeSigns(text))
        return false;
    std::vector<SweptCut> cuts;
    cuts.reserve(letters / 2); // every name has two letters or more; pages not written cost nothing
    // The first comma at or after the last place searched from: each log's first comma, with the
    // text searched once over however many logs share a comma or have none.
    std::size_t comma = 0;
    std::size_t nameLetters = 0;
    for (std::size_t p = findLetter(text, 0); p != npos;) {
        const bool log = text.substr(p).starts_with(kNames[kLog]);
        const std::optional<std::size_t> k = log ? kLog : functionNameAt(text, p);
        if (!k)
            return false;
        if (p > 0 && !(isSign(text[p - 1]) && (p == 1 || isDigit(text[p - 2]) || text[p - 2] == u'.')))
            return false;
        std::size_t to = 0;
        if (log) {
            // A log's base runs up to its first comma, and its value on over commas and number
            // characters (as its cut takes them); no base may run to the end of the text.
            if (comma != npos && comma < p + kNames[kLog].size())
                comma = text.find(u',', p + kNames[kLog].size());
            if (comma == npos)
                return false;
            to = comma + 1;
            while (to < n && (text[to] == u',' || inNumber(text, to)))
                ++to;
        } else {
            to = cutFunction(text, p, kNames[*k].size(), kNameCodes[*k]).to;
        }
        if (to < n && !(isSign(text[to]) && text[to - 1] != u'E'))
            return false;
        cuts.push_back(
            {static_cast<std::uint32_t>(p), static_cast<std::uint32_t>(to), static_cast<std::uint8_t>(*k)});
        nameLetters += kNames[*k].size();
        p = findLetter(text, to);
    }
    if (cuts.empty())
        return false;
    // The values take the place of their cuts from the last to the first, written backwards into
    // the working text's buffer. The values do not depend on the order, and the pass is all or
    // nothing, so which failure stops it first does not matter.
    constexpr std::size_t kLongestValue = 22; // "-1.23456789012345E-300"
    char16_t* const end =
        out.prepareBackwards(n + kLongestValue * cuts.size(), roomForNames(letters - nameLetters));
    char16_t* at = end;
    const auto put = [&](std::u16string_view piece) {
        at -= piece.size();
        std::char_traits<char16_t>::copy(at, piece.data(), piece.size());
    };
    // The values are computed a batch at a time: first every argument is read, then every value
    // is computed, then each is written. A value is a long chain of dependent extended
    // operations, and with the reading and writing of numbers between every two chains the
    // processor could overlap little of one chain with the next.
    constexpr std::size_t kBatch = 32;
    std::array<OperationCode, kBatch> codes{};
    std::array<long double, kBatch> arguments{};
    std::array<LogOperands, kBatch> logs{};
    std::array<double, kBatch> values{};
    GeneralText value;
    std::size_t tail = n; // the text from here on is written
    bool foldBefore = false; // the sign before the value written last turns
    for (auto cut = cuts.rbegin(); cut != cuts.rend();) {
        const auto count = static_cast<std::size_t>(std::min<std::ptrdiff_t>(kBatch, cuts.rend() - cut));
        try {
            for (std::size_t j = 0; j < count; ++j) {
                const SweptCut& c = cut[static_cast<std::ptrdiff_t>(j)];
                const std::size_t argFrom = c.from + kNames[c.name].size();
                const std::u16string_view argument = text.substr(argFrom, c.to - argFrom);
                if (c.name == kLog)
                    logs[j] = ReadLogOperands(argument);
                else
                    arguments[j] = ReadNumber(argument);
                codes[j] = kNameCodes[c.name];
            }
            FunctionValues(codes.data(), arguments.data(), logs.data(), values.data(), count);
        } catch (const EvalError&) {
            return false;
        }
        for (std::size_t j = 0; j < count; ++j, ++cut) {
            put(text.substr(cut->to, tail - cut->to));
            if (foldBefore)
                at[tail - cut->to - 1] = at[tail - cut->to - 1] == u'+' ? u'-' : u'+';
            FormatGeneral(values[j], value);
            if (value.size > kLongestValue)
                return false;
            std::u16string_view v = value.view();
            // "+-" folds to "-" and "--" to "+"; a digit or a point stands before the sign and a
            // digit after the value's "-", so the run of signs is these two.
            foldBefore = cut->from > 0 && !v.empty() && v[0] == u'-';
            if (foldBefore)
                v.remove_prefix(1);
            put(v);
            tail = cut->from;
        }
    }
    put(text.substr(0, tail));
    if (foldBefore)
        at[tail - 1] = at[tail - 1] == u'+' ? u'-' : u'+';
    out.settleBackwards(static_cast<std::size_t>(end - at));
    return true;
}

// The working text of one evaluation with what every cycle asks kept up to date across edits:
// where the first of each sign and each name may stand, where the first "+" or "-" that keeps
// the text from being a plain number may stand, and where a sign pair may wait to be folded.
// Each remembered position is one before which there is surely none, so a search goes on from
// there; a cycle then costs about the size of its fragment.
class WorkingText {
public:
    // `letters`: the lower-case letters of the text.
    WorkingText(std::u16string_view text, std::size_t letters) : m_text(text, roomForNames(letters)) { restart(); }
    explicit WorkingText(GapText&& text) : m_text(std::move(text)) { restart(); }

    std::u16string_view all() { return m_text.prefix(m_text.size()); }

    // The sign folding of a cycle. Folding acts on each run of "+" and "-" on its own, so only
    // runs that hold a pair are folded; pairs arise only where a step or a fold just wrote.
    [[gnu::always_inline]] void fold() {
        if (m_pending.empty())
            return;
        if (m_manyPairs || m_pending.size() > kLocalFoldLimit) {
            // Many pairs at once (as in a typed "1+-2+-3+-4..."): one pass over the whole text,
            // where it stands (folding only shortens it, and leaves its letters as they were).
            const std::size_t size = m_text.size();
            m_text.shrink(foldSignsInPlace(m_text.gathered(), size));
            restart();
            return;
        }
        m_next.clear();
        while (!m_pending.empty()) {
            const std::size_t c = m_pending.back();
            m_pending.pop_back();
            if (c >= m_text.size() || !isSign(m_text[c]))
                continue;
            std::size_t rs = c;
            while (rs > 0 && isSign(m_text[rs - 1]))
                --rs;
            std::size_t re = c + 1;
            while (re < m_text.size() && isSign(m_text[re]))
                ++re;
            // A run of signs holds a pair exactly when a "-" stands after its first character.
            bool dirty = false;
            for (std::size_t i = rs + 1; i < re && !dirty; ++i)
                dirty = m_text[i] == u'-';
            if (!dirty)
                continue;
            if (re - rs == 2) {
                // The usual run, a negative result after a sign: "+-" folds to "-" and "--" to "+".
                replace(rs, re, m_text[rs] == u'+' ? std::u16string_view(u"-") : std::u16string_view(u"+"));
                continue;
            }
            const std::u16string out = rules::FoldSigns(m_text.prefix(re).substr(rs));
            replace(rs, re, out);
            // A "--" made by the second pass waits for the next cycle, as it does in the rules.
            for (std::size_t i = 1; i < out.size(); ++i) {
                if (isSignPair(out[i - 1], out[i])) {
                    m_next.push_back(rs);
                    break;
                }
            }
        }
        std::swap(m_pending, m_next);
    }

    // The rule order of one cycle on a folded text; nothing when the text is a plain number.
    [[gnu::always_inline]] std::optional<Cut> nextStep() {
        const std::size_t bang = first(0);
        const std::size_t caret = first(1);
        const std::size_t product = std::min(first(2), first(3));
        const bool names = holdsName();
        if (bang == npos && caret == npos && product == npos && !names) {
            // Only sums can be left. A sign after the first number is one that keeps the text
            // from being a plain number, so where the sum's cut is found the text is no plain
            // number; only without one is the text searched for such a sign.
            if (const std::optional<Cut> sum = cutSum(m_text))
                return sum;
            if (firstBlocking() == npos)
                return std::nullopt;
            throwNotANumber(all());
        }
        if (bang != npos)
            return cutFactorial(m_text, bang);
        if (names) {
            if (const std::size_t h = firstName(kLog); h != npos)
                return cutLog(m_text, h);
            if (const std::size_t h = firstName(kLn); h != npos)
                return cutFunction(m_text, h, kNames[kLn].size(), kNameCodes[kLn]);
            for (std::uint32_t live = liveNames(kFirstShort); live != 0; live &= live - 1) {
                const auto k = static_cast<std::size_t>(std::countr_zero(live));
                const std::size_t h = firstName(k);
                if (h == npos || (k < kFirstInverse && h > 0 && m_text[h - 1] == u'c'))
                    continue;
                return cutFunction(m_text, h, kNames[k].size(), kNameCodes[k]);
            }
        }
        if (caret != npos)
            return cutBinary(m_text, caret, OperationCode::opPower);
        if (product != npos)
            return cutBinary(m_text, product,
                             m_text[product] == u'*' ? OperationCode::opMultiply : OperationCode::opDivide);
        if (const std::optional<Cut> sum = cutSum(m_text))
            return sum;
        throwNotANumber(all());
    }

    void apply(const Cut& cut, NoticeSink& notices) {
        const std::u16string_view fragment = m_text.prefix(cut.to);
        ApplyOperation(fragment.substr(cut.argFrom, cut.argTo - cut.argFrom), cut.code, notices, m_value);
        const std::u16string_view value = m_value.view();
        replace(cut.from, cut.to, value);
        // A negative result after a sign makes the pair the next cycle folds.
        if (cut.from > 0 && !value.empty() && value[0] == u'-' && isSign(m_text[cut.from - 1]))
            m_pending.push_back(cut.from);
    }

private:
    static constexpr std::size_t kLocalFoldLimit = 16;
    // The pairs a new text's survey lists at most. Between a survey and the fold that follows it
    // comes at most one step, whose cut holds at most a few signs, so a text with more pairs than
    // this still holds more than kLocalFoldLimit at that fold and is folded whole: the places of
    // the rest are never asked for (a text of a million "+-" would list megabytes of them).
    static constexpr std::size_t kSurveyPairLimit = 64;

    // The first occurrence of a tracked sign, or npos.
    std::size_t first(std::size_t k) {
        if ((m_live & signBit(k)) == 0)
            return npos;
        std::size_t i = m_signHint[k];
        while (i < m_text.size()) {
            const std::u16string_view piece = m_text.pieceFrom(i);
            const std::size_t at = findChar(piece, kTracked[k]);
            if (at != npos) {
                i += at;
                break;
            }
            i += piece.size();
        }
        if (i >= m_text.size()) {
            exhaust(m_signHint[k], signBit(k));
            return npos;
        }
        m_signHint[k] = i;
        return i;
    }

    // The first occurrence of a name, or npos.
    std::size_t firstName(std::size_t k) {
        // A step that takes one name asks for the others too, and a text of many kinds of names
        // asks again and again for names that stand where they stood.
        if ((m_live & nameBit(k)) == 0)
            return npos;
        if (m_nameFound[k])
            return m_nameHint[k];
        return searchName(k);
    }

    // The names from `from` on that may still be found, one bit each, in the rule order.
    std::uint32_t liveNames(std::size_t from) const {
        return (m_live >> (kTracked.size() + from)) << from;
    }

    // firstName's search, for a name that may still stand but was not found since the last edit.
    [[gnu::noinline]] std::size_t searchName(std::size_t k) {
        const std::u16string_view name = kNames[k];
        const std::size_t n = m_text.size();
        std::size_t i = m_nameHint[k];
        if (k >= kFirstInverse) {
            // An inverse name holds its short name after "arc", so it stands three places before
            // the short name's first occurrence if "arc" stands there, and otherwise later. A text
            // of inverse names is then searched once for the short names, not a second time for
            // the long ones.
            const std::size_t s = firstName(k - kFirstInverse + kFirstShort);
            if (s == npos) {
                exhaust(m_nameHint[k], nameBit(k));
                return npos;
            }
            if (s >= 3 && m_text[s - 3] == u'a' && m_text[s - 2] == u'r' && m_text[s - 1] == u'c') {
                m_nameHint[k] = s - 3;
                m_nameFound[k] = true;
                return s - 3;
            }
            i = std::max(i, s >= 2 ? s - 2 : 0);
        }
        while (i + name.size() <= n) {
            const std::u16string_view piece = m_text.pieceFrom(i);
            std::size_t at = findName(piece, name);
            if (at == npos) {
                // A name that starts near the end of the piece runs on past the gap.
                const std::size_t end = i + piece.size();
                at = piece.size() >= name.size() ? end - name.size() + 1 : i;
                while (at < end && at + name.size() <= n && !nameAt(at, name))
                    ++at;
                if (at == end || at + name.size() > n) {
                    i = end;
                    continue;
                }
            } else {
                at += i;
            }
            m_nameHint[k] = at;
            m_nameFound[k] = true;
            return at;
        }
        exhaust(m_nameHint[k], nameBit(k));
        return npos;
    }

    bool nameAt(std::size_t at, std::u16string_view name) const {
        for (std::size_t j = 0; j < name.size(); ++j)
            if (m_text[at + j] != name[j])
                return false;
        return true;
    }

    // Whether a name the plain-number test looks for is left (every inverse name holds one).
    // Once none is, none comes back: a step writes no letters that make a name.
    bool holdsName() {
        if (!m_namesLeft)
            return false;
        constexpr std::uint32_t kPlainTestNames = (std::uint32_t{1} << kFirstInverse) - 1;
        for (std::uint32_t live = liveNames(0) & kPlainTestNames; live != 0; live &= live - 1)
            if (firstName(static_cast<std::size_t>(std::countr_zero(live))) != npos)
                return true;
        m_namesLeft = false;
        return false;
    }

    // Whether the "+" or "-" at i keeps the text from being a plain number: any that is not an
    // exponent sign, except a "-" in front.
    bool blocking(std::size_t i) const {
        const char16_t c = m_text[i];
        if (c == u'+')
            return !isExponentSign(m_text, i);
        if (c == u'-')
            return i != 0 && !isExponentSign(m_text, i);
        return false;
    }

    // The first "+" or "-" that blocks, or npos. Asked only when no other sign and no name is
    // left, that is while the sums are taken from the start, where it is the sum's own sign.
    std::size_t firstBlocking() {
        std::size_t i = m_blockingHint;
        while (i < m_text.size()) {
            const std::u16string_view piece = m_text.pieceFrom(i);
            const std::size_t k = piece.find_first_of(u"+-");
            if (k == npos) {
                i += piece.size();
                continue;
            }
            i += k;
            if (blocking(i))
                break;
            ++i;
        }
        m_blockingHint = i;
        return i < m_text.size() ? i : npos;
    }

    void replace(std::size_t from, std::size_t to, std::u16string_view value) {
        const std::size_t removed = to - from;
        const std::size_t added = value.size();
        m_text.replace(from, to, value);
        // The characters written are number text or signs: neither a name nor a tracked sign
        // starts among them, so a remembered position inside the edit moves past what was written.
        // Only the signs and names still to come have a position to keep.
        const auto shift = [&](std::size_t& h) {
            h = h >= to ? h - removed + added : h >= from ? from + added : h;
        };
        for (std::uint32_t live = m_live; live != 0; live &= live - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(live));
            if (bit < kTracked.size()) {
                shift(m_signHint[bit]);
                continue;
            }
            const std::size_t k = bit - kTracked.size();
            // A name found before stays found unless the edit reached into it.
            const std::size_t h = m_nameHint[k];
            if (m_nameFound[k] && to > h && from < h + kNames[k].size())
                m_nameFound[k] = false;
            shift(m_nameHint[k]);
        }
        // Whether a sign is an exponent sign depends on two characters before it and one after,
        // and a "-" blocks only away from the first place, so an edit can make a blocking sign
        // up to two characters before it and one after.
        const std::size_t near = from >= 2 ? from - 2 : 0;
        if (m_blockingHint >= to + 2)
            m_blockingHint = m_blockingHint - removed + added;
        else if (m_blockingHint > near)
            m_blockingHint = near;
        // A pair waiting inside the edited characters went with them.
        for (std::vector<std::size_t>* list : {&m_pending, &m_next}) {
            if (list->empty())
                continue;
            std::erase_if(*list, [&](std::size_t c) { return c >= from && c < to; });
            for (std::size_t& c : *list)
                if (c >= to)
                    c = c - removed + added;
        }
    }

    // Start on a new text: one pass learns which tracked signs stand in it, which of "log", "ln"
    // and the short names may (their first two letters stand together somewhere), and the pairs
    // to fold, which then wait for the next fold. Where each first stands is searched for when it
    // is first asked for, from the start; a sign or a name the text lacks is never searched for.
    [[gnu::always_inline]] void restart() {
        // A new text has its gap at the start, and a text folded whole has it at the end, so it
        // reads in one piece without moving the gap (and the whole text with it).
        const std::u16string_view text = m_text.whole();
        m_signHint.fill(npos);
        m_nameHint.fill(npos);
        m_nameFound.fill(false);
        m_blockingHint = 0;
        m_namesLeft = true;
        m_pending.clear();
        m_next.clear();
        // A sign or a name the text lacks never comes: no step writes one.
        m_live = surveyText(text, m_pending, kSurveyPairLimit, m_manyPairs);
        for (std::uint32_t live = m_live; live != 0; live &= live - 1) {
            const auto bit = static_cast<std::size_t>(std::countr_zero(live));
            if (bit < kTracked.size())
                m_signHint[bit] = 0;
            else
                m_nameHint[bit - kTracked.size()] = 0;
        }
        // An inverse name is found through its short name when it is first asked for; without
        // its short name there is none.
        for (std::size_t k = kFirstInverse; k < kNames.size(); ++k) {
            if ((m_live & nameBit(k - kFirstInverse + kFirstShort)) != 0) {
                m_nameHint[k] = 0;
                m_live |= nameBit(k);
            }
        }
    }

    // None of a sign or name is left, and none can come back.
    void exhaust(std::size_t& hint, std::uint32_t bit) {
        hint = npos;
        m_live &= ~bit;
    }

    GapText m_text;
    std::array<std::size_t, kTracked.size()> m_signHint{};
    std::array<std::size_t, kNames.size()> m_nameHint{};
    std::array<bool, kNames.size()> m_nameFound{}; // the name stands at its hint
    std::uint32_t m_live = 0; // one bit for each sign, then each name, that may still be found
    std::size_t m_blockingHint = 0;
    bool m_namesLeft = true;
    std::vector<std::size_t> m_pending; // positions in runs of signs that may hold a pair
    bool m_manyPairs = false;           // the survey found more pairs than it lists
    std::vector<std::size_t> m_next;
    GeneralText m_value; // the result of the step being applied
};

// The rule order of one cycle, every occurrence searched from the first character.
Cut literalCut(std::u16string_view text) {
    if (const std::size_t p = text.find(u'!'); p != npos)
        return cutFactorial(text, p);
    if (const std::size_t h = text.find(kNames[kLog]); h != npos)
        return cutLog(text, h);
    if (const std::size_t h = text.find(kNames[kLn]); h != npos)
        return cutFunction(text, h, kNames[kLn].size(), kNameCodes[kLn]);
    for (std::size_t k = kFirstShort; k < kNames.size(); ++k) {
        const std::size_t h = text.find(kNames[k]);
        if (h == npos || (k < kFirstInverse && h > 0 && text[h - 1] == u'c'))
            continue;
        return cutFunction(text, h, kNames[k].size(), kNameCodes[k]);
    }
    if (const std::size_t p = text.find(u'^'); p != npos)
        return cutBinary(text, p, OperationCode::opPower);
    if (const std::size_t p = text.find_first_of(u"*/"); p != npos)
        return cutBinary(text, p, text[p] == u'*' ? OperationCode::opMultiply : OperationCode::opDivide);
    if (const std::optional<Cut> sum = cutSum(text))
        return *sum;
    throwNotANumber(text);
}

} // namespace

namespace rules {

std::u16string FoldSigns(std::u16string_view text) {
    std::u16string out(text);
    out.resize(foldSignsInPlace(out.data(), out.size()));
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
    for (std::size_t k = 0; k < kFirstInverse; ++k)
        if (text.find(kNames[k]) != npos)
            return false;
    return true;
}

std::optional<std::u16string> RewriteOnce(std::u16string_view folded, NoticeSink& notices) {
    if (IsPlainNumber(folded))
        return std::nullopt;
    const Cut cut = literalCut(folded);
    const std::u16string value =
        ApplyOperation(folded.substr(cut.argFrom, cut.argTo - cut.argFrom), cut.code, notices);
    std::u16string out(folded.substr(0, cut.from));
    out += value;
    out += folded.substr(cut.to);
    return out;
}

} // namespace rules

namespace {

// A text of number characters, with a "-" only in front or as an exponent sign, is a plain
// number with nothing to fold: the common content of a bracket, read without setting up a
// working text.
[[gnu::always_inline]] inline bool isBareNumber(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!detail::isNumberChar(text[i]) && !(text[i] == u'-' && (i == 0 || isExponentSign(text, i))))
            return false;
    return true;
}

// The working text of an evaluation, with its functions taken in one pass where that applies.
WorkingText startWork(std::u16string_view text) {
    const std::size_t letters = countLetters(text);
    if (letters != 0 && text.size() >= kMinSweep) {
        GapText swept;
        if (sweepFunctions(text, letters, swept))
            return WorkingText(std::move(swept));
    }
    return WorkingText(text, letters);
}

} // namespace

namespace {

double readPlainNumber(std::u16string_view text) {
    const double value = static_cast<double>(ReadNumber(text));
    if (std::isinf(value))
        ThrowOverflow();
    return value;
}

// The cycles on a working text until a plain number is left: EvaluatePlain's loop.
[[gnu::noinline]] double runCycles(WorkingText& work, NoticeSink& notices) {
    // A loop, not one call per step: a long expression must not exhaust the stack.
    for (;;) {
        work.fold();
        const std::optional<Cut> cut = work.nextStep();
        if (!cut)
            return readPlainNumber(work.all());
        work.apply(*cut, notices);
    }
}

} // namespace

double EvaluatePlain(std::u16string_view text, NoticeSink& notices) {
    if (isBareNumber(text)) {
        const double value = static_cast<double>(ReadNumber(text));
        if (std::isinf(value))
            ThrowOverflow();
        return value;
    }
    // A loop, not one call per step: a long expression must not exhaust the stack.
    WorkingText work = startWork(text);
    for (;;) {
        work.fold();
        const std::optional<Cut> cut = work.nextStep();
        if (!cut) {
            const double value = static_cast<double>(ReadNumber(work.all()));
            if (std::isinf(value))
                ThrowOverflow();
            return value;
        }
        work.apply(*cut, notices);
    }
}

double EvaluateTyped(std::u16string_view typed, NoticeSink& notices) {
    // The letters are the typed ones (the mapping touches signs alone).
    const std::size_t letters = countLetters(typed);
    if (letters != 0 && typed.size() >= kMinSweep) {
        // A long text of names is likely taken by the one pass, which writes a text of its own:
        // a working text set up here first, with its room for the names' values, would be fresh
        // memory of several times the text's size for nothing. So the normalised text is read
        // from a string of its own, as the bracket stages leave it.
        return EvaluatePlain(NormalizeOperators(typed), notices);
    }
    // NormalizeOperators' work, written backwards straight into the working text's buffer: "log",
    // which decides whether the commas go, is the typed one too.
    const bool dropCommas = typed.find(kNames[kLog]) == npos;
    GapText text;
    char16_t* const end = text.prepareBackwards(typed.size(), roomForNames(letters));
    char16_t* at = end;
    const auto put = [&](char16_t c) {
        if (c != u',' || !dropCommas)
            *--at = detail::normalizedOperator(c);
    };
    std::size_t i = typed.size();
#ifdef __SSE2__
    // Eight characters at a time where none is a comma or a sign to map (all of them from U+00D7
    // on), as in nearly all of a long line.
    const __m128i comma = _mm_set1_epi16(u',');
    const __m128i belowMapped = _mm_set1_epi16(static_cast<short>(u'\u00D7' - 1));
    for (; i >= 8; i -= 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(typed.data() + i - 8));
        const __m128i plain = _mm_cmpeq_epi16(_mm_subs_epu16(c, belowMapped), _mm_setzero_si128());
        const __m128i special = _mm_andnot_si128(plain, _mm_set1_epi16(-1));
        if (_mm_movemask_epi8(_mm_or_si128(special, _mm_cmpeq_epi16(c, comma))) == 0) {
            at -= 8;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at), c);
            continue;
        }
        for (std::size_t k = i; k > i - 8; --k)
            put(typed[k - 1]);
    }
#endif
    for (; i > 0; --i)
        put(typed[i - 1]);
    text.settleBackwards(static_cast<std::size_t>(end - at));
    const std::u16string_view normalised = text.wholeAfterAssign();
    if (isBareNumber(normalised))
        return readPlainNumber(normalised);
    // Too short for the one pass, or without a name (startWork's choice).
    WorkingText work(std::move(text));
    return runCycles(work, notices);
}

} // namespace eval
