#include "eval/evaluator.h"

#include <algorithm>

namespace eval {

std::u16string NormalizeOperators(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) {
        switch (c) {
        case u'\uFF0B':
            c = u'+';
            break;
        case u'\uFF0D':
            c = u'-';
            break;
        case u'\u00D7':
            c = u'*';
            break;
        case u'\u00F7':
            c = u'/';
            break;
        default:
            break;
        }
    }
    // Commas group digits, except where "log" needs one between its base and its value.
    if (out.find(u"log") == std::u16string::npos)
        std::erase(out, u',');
    return out;
}

std::u16string_view UnbalancedBracketsMessage(std::u16string_view text) {
    const auto count = [&](char16_t c) { return std::count(text.begin(), text.end(), c); };
    if (count(u'{') != count(u'}'))
        return kBracesMessage;
    if (count(u'[') != count(u']'))
        return kSquareBracketsMessage;
    if (count(u'(') != count(u')'))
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
