/*
 * Builds the power text from two plain strings. InsertRootText wraps the radicand and then the
 * index, each in the bracket kind chosen by its own BracketLevel.
 */
#include "tools/root/roottext.h"

namespace root {

int BracketLevel(std::u16string_view text) {
    if (text.find(u'{') != std::u16string_view::npos) {
        return 3;
    }
    if (text.find(u'[') != std::u16string_view::npos) {
        return 2;
    }
    if (text.find(u'(') != std::u16string_view::npos) {
        return 1;
    }
    return 0;
}

std::u16string InsertRootText(std::u16string_view index, std::u16string_view radicand) {
    std::u16string text;
    // The added characters are at most 7: two around the radicand and five for "^(1/" and ")".
    text.reserve(index.size() + radicand.size() + 8);

    // Radicand "(1+2)*3" has level 1 and becomes "[(1+2)*3]"; index "2" has level 0 and then adds
    // "^(1/2)".
    switch (BracketLevel(radicand)) {
    case 0:
        text.append(u"(").append(radicand).append(u")");
        break;
    case 1:
        text.append(u"[").append(radicand).append(u"]");
        break;
    case 2:
        text.append(u"{").append(radicand).append(u"}");
        break;
    default:
        text.append(radicand);
        break;
    }

    switch (BracketLevel(index)) {
    case 0:
        text.append(u"^(1/").append(index).append(u")");
        break;
    case 1:
        text.append(u"^[1/").append(index).append(u"]");
        break;
    default:
        // Nothing lies outside braces; an index that holds them is braced all the same.
        text.append(u"^{1/").append(index).append(u"}");
        break;
    }
    return text;
}

} // namespace root
