#include "eval/evaluator.h"
#include "eval/scan.h"


namespace eval {

std::u16string NormalizeOperators(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = detail::normalizedOperator(c);
    // Commas group digits, except where "log" needs one between its base and its value.
    if (out.find(u"log") == std::u16string::npos)
        std::erase(out, u',');
    return out;
}

std::u16string_view UnbalancedBracketsMessage(std::u16string_view text) {
    // Opening signs count up, closing signs down; only the totals matter, not the order.
    long braces = 0, square = 0, round = 0;
    for (char16_t c : text) {
        switch (c) {
        case u'{': ++braces; break;
        case u'}': --braces; break;
        case u'[': ++square; break;
        case u']': --square; break;
        case u'(': ++round; break;
        case u')': --round; break;
        default: break;
        }
    }
    if (braces != 0)
        return kBracesMessage;
    if (square != 0)
        return kSquareBracketsMessage;
    if (round != 0)
        return kRoundBracketsMessage;
    return {};
}

bool CheckBracketPairs(std::u16string_view text, NoticeSink& notices) {
    const std::u16string_view message = UnbalancedBracketsMessage(text);
    if (message.empty())
        return true;
    notices.notice(message, kCaptionNotice);
    return false;
}

} // namespace eval
