// The checks before evaluation: the operator normalisation and the bracket count check.
#include "fuzzcheck.h"

#include "eval/evaluator.h"

#include <algorithm>

using fuzzcheck::Printable;
using fuzzcheck::RecordingSink;

namespace {

// Swaps one UTF-16 unit for one, so the caller can transform in place and only dropped commas can
// shorten the text. Any other character, full-width brackets included, comes back unchanged.
char16_t NormalisedSign(char16_t c) {
    switch (c) {
    case u'\uFF0B':
        return u'+';
    case u'\uFF0D':
        return u'-';
    case u'\u00D7':
        return u'*';
    case u'\u00F7':
        return u'/';
    default:
        return c;
    }
}

// The order of the tests decides which message is expected when several kinds are off: "{[(" gives
// the braces message, "([)" the square one. Only totals are compared, never order or nesting, so
// ")(" counts as balanced and gives the empty view.
std::u16string_view ExpectedMessage(std::u16string_view text) {
    const auto count = [&](char16_t c) { return std::count(text.begin(), text.end(), c); };
    if (count(u'{') != count(u'}'))
        return eval::kBracesMessage;
    if (count(u'[') != count(u']'))
        return eval::kSquareBracketsMessage;
    if (count(u'(') != count(u')'))
        return eval::kRoundBracketsMessage;
    return {};
}

void CheckBrackets(std::u16string_view text) {
    const std::u16string_view message = eval::UnbalancedBracketsMessage(text);
    FUZZ_CHECK(message == ExpectedMessage(text), Printable(text));
    RecordingSink sink;
    const bool balanced = eval::CheckBracketPairs(text, sink);
    FUZZ_CHECK(balanced == message.empty(), Printable(text));
    if (balanced) {
        FUZZ_CHECK(sink.notices.empty(), Printable(text));
    } else {
        // The size test comes first because notices[0] may be read only when an entry exists. One
        // notice is expected even if two or three kinds are off.
        FUZZ_CHECK(sink.notices.size() == 1 && sink.notices[0].text == message &&
                       sink.notices[0].caption == eval::kCaptionNotice,
                   Printable(text));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string text = fuzzcheck::Text(data, size);
    const std::u16string normalised = eval::NormalizeOperators(text);
    const std::string where = Printable(text);

    // Signs mapped one for one; the commas go, all of them, exactly when "log" is absent.
    std::u16string expected = text;
    std::transform(expected.begin(), expected.end(), expected.begin(), NormalisedSign);
    // Looked up in the text as typed, case-sensitively and at any position: "log2,8" keeps its
    // comma, while "1,2" becomes "12".
    const bool keepCommas = text.find(u"log") != std::u16string::npos;
    if (!keepCommas)
        std::erase(expected, u',');
    FUZZ_CHECK(normalised == expected, where + " gave " + Printable(normalised));
    const auto commas = std::count(text.begin(), text.end(), u',');
    FUZZ_CHECK(normalised.size() == text.size() - (keepCommas ? 0 : static_cast<std::size_t>(commas)), where);
    for (const char16_t c : {u'\uFF0B', u'\uFF0D', u'\u00D7', u'\u00F7'})
        FUZZ_CHECK(normalised.find(c) == std::u16string::npos, where);
    // Holds even where dropping commas forms a new "log": "l,og" becomes "log", and the second
    // pass then finds no comma to keep or drop.
    FUZZ_CHECK(eval::NormalizeOperators(normalised) == normalised, "not idempotent: " + where);

    // The normalisation leaves brackets alone, so both texts get the same answer.
    CheckBrackets(text);
    CheckBrackets(normalised);
    FUZZ_CHECK(eval::UnbalancedBracketsMessage(text) == eval::UnbalancedBracketsMessage(normalised), where);
    return 0;
}
