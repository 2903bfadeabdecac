#pragma once
// Shared pieces of the fuzz targets: turning the fuzzer's bytes into UTF-16 text, a sink that
// records the evaluator's notices, and a check that stops the run with the failing input's
// description so libFuzzer saves the input as a crash.

#include "eval/errors.h"
#include "eval/evaluator.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzcheck {

// Bytes as UTF-16 text. Well-formed UTF-8 sequences become their characters (so dictionaries
// and seeds can be written as plain UTF-8, full-width signs included); a three-byte sequence of
// a surrogate becomes that lone code unit; every other byte stands for the character of the
// same number (U+0000 ... U+00FF). Every UTF-16 text is reachable.
inline std::u16string Text(const std::uint8_t* data, std::size_t size) {
    std::u16string out;
    out.reserve(size);
    std::size_t i = 0;
    const auto cont = [&](std::size_t k) { return k < size && (data[k] & 0xC0) == 0x80; };
    while (i < size) {
        const std::uint8_t b = data[i];
        if (b >= 0xC2 && b <= 0xDF && cont(i + 1)) {
            out += static_cast<char16_t>(((b & 0x1F) << 6) | (data[i + 1] & 0x3F));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && cont(i + 1) && cont(i + 2)) {
            const char32_t c = ((b & 0x0F) << 12) | ((data[i + 1] & 0x3F) << 6) | (data[i + 2] & 0x3F);
            if (c < 0x800) {
                out += static_cast<char16_t>(b);
                ++i;
                continue;
            }
            out += static_cast<char16_t>(c);
            i += 3;
        } else if (b >= 0xF0 && b <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
            char32_t c = ((b & 0x07) << 18) | ((data[i + 1] & 0x3F) << 12) | ((data[i + 2] & 0x3F) << 6) |
                         (data[i + 3] & 0x3F);
            if (c < 0x10000 || c > 0x10FFFF) {
                out += static_cast<char16_t>(b);
                ++i;
                continue;
            }
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
            i += 4;
        } else {
            out += static_cast<char16_t>(b);
            ++i;
        }
    }
    return out;
}

inline std::string Printable(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F && c != u'\\') {
            out += static_cast<char>(c);
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

[[noreturn]] inline void Fail(const char* file, int line, const char* what, const std::string& detail) {
    std::fprintf(stderr, "\n*** fuzz check failed at %s:%d: %s\n%s\n", file, line, what, detail.c_str());
    std::abort();
}

#define FUZZ_CHECK(cond, detail)                                                                             \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::fuzzcheck::Fail(__FILE__, __LINE__, #cond, (detail));                                          \
    } while (false)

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

// The notices the evaluation itself may show (not the bracket check's).
inline bool IsEvaluationNotice(const Notice& n) {
    return (n.text == eval::kDivisionByZeroNotice && n.caption == eval::kCaptionNotice) ||
           (n.text == eval::kFactorialNegativeNotice && n.caption == eval::kCaptionError) ||
           (n.text == eval::kFactorialTooLargeNotice && n.caption == eval::kCaptionError);
}

inline bool AllEvaluationNotices(const std::vector<Notice>& notices) {
    for (const Notice& n : notices)
        if (!IsEvaluationNotice(n))
            return false;
    return true;
}

inline bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

} // namespace fuzzcheck
