#pragma once
#include "eval/evaluator.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace evaltest {

struct Notice {
    std::u16string text;
    std::u16string caption;
    bool operator==(const Notice&) const = default;
};

struct RecordingSink : eval::NoticeSink {
    std::vector<Notice> notices;
    void notice(std::u16string_view text, std::u16string_view caption) override {
        notices.push_back({std::u16string(text), std::u16string(caption)});
    }
};

inline std::u16string u16(const char* utf8) { return eval::fromUtf8(utf8); }
inline std::string u8(std::u16string_view text) { return eval::toUtf8(text); }

} // namespace evaltest

namespace evaltest {

// What one evaluation gave: the general number text of its value, or the kind of failure.
struct Outcome {
    std::string value;  // FormatGeneral of the value, empty on failure
    std::string failure; // "conversion" or the arithmetic error's text
    std::vector<Notice> notices;
};

template <typename Evaluate>
Outcome outcomeOf(Evaluate evaluate) {
    Outcome o;
    RecordingSink sink;
    try {
        o.value = u8(eval::FormatGeneral(evaluate(sink)));
    } catch (const eval::ConversionError&) {
        o.failure = "conversion";
    } catch (const eval::ArithmeticError& e) {
        o.failure = e.what();
    }
    o.notices = sink.notices;
    return o;
}

struct ExprRow {
    const char* name;
    const char* text;
    const char* expected; // a general number text, "conversion", or an arithmetic error's text
    int notices = 0;
};

template <typename Evaluate>
void expectRows(const ExprRow* begin, const ExprRow* end, Evaluate evaluate) {
    for (const ExprRow* r = begin; r != end; ++r) {
        SCOPED_TRACE(std::string(r->name) + ": " + r->text);
        const std::u16string text = u16(r->text);
        const Outcome o = outcomeOf([&](eval::NoticeSink& s) { return evaluate(text, s); });
        EXPECT_EQ(o.value.empty() ? o.failure : o.value, r->expected);
        EXPECT_EQ(static_cast<int>(o.notices.size()), r->notices);
    }
}

} // namespace evaltest
