#include "cli/toolcommands.h"

#include "eval/errors.h"
#include "tools/baseconv/baseconversion.h"
#include "tools/wording/wording.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace cli {

namespace {

constexpr const char* kEmptyTextMessage = "velmora-cli: 空文本没有可转换的数";

} // namespace

int RunWordsCommand(const std::vector<std::string>& texts, bool json, std::ostream& out, std::ostream& err) {
    int status = 0;
    for (const std::string& text : texts) {
        if (!out)
            break; // the caller reports the lost output
        if (text.empty()) {
            err << kEmptyTextMessage << '\n';
            status = 1;
            continue;
        }
        const std::u16string source = eval::fromUtf8(text);
        const std::u16string spelled = wording::SpellChineseNumerals(source);
        if (spelled == wording::kOutOfRangeText) {
            // The window's texts are printed all the same, so the lines stay three a text.
            err << "velmora-cli: “" << eval::toUtf8(source) << "”超出转换范围：整数部分（含负号）最多 16 位，"
                << "且只能含数字、“-”和“.”\n";
            status = 1;
        }
        const std::string chinese = eval::toUtf8(spelled);
        const std::string financial = eval::toUtf8(wording::SpellFinancialCapitals(source));
        const std::string grouped = eval::toUtf8(wording::GroupDigits(source));
        if (json) {
            // The echoed text is the argument after decoding, so it is valid UTF-8 for the
            // serialiser even when the argument was not.
            const nlohmann::ordered_json line = {{"text", eval::toUtf8(source)},
                                                 {"chinese", chinese},
                                                 {"financial", financial},
                                                 {"grouped", grouped}};
            out << line.dump() << '\n';
        } else {
            out << chinese << '\n' << financial << '\n' << grouped << '\n';
        }
    }
    return status;
}

int RunBaseCommand(const std::string& base, const std::vector<std::string>& texts, std::ostream& out,
                   std::ostream& err) {
    const auto known = std::find_if(baseconv::kBases.begin(), baseconv::kBases.end(),
                                    [&base](int b) { return std::to_string(b) == base; });
    if (known == baseconv::kBases.end()) {
        err << "velmora-cli: 进制必须是 2、8、10、16 或 32，而不是“" << base << "”\n";
        return 2;
    }
    const int sourceBase = *known;
    int status = 0;
    for (const std::string& text : texts) {
        if (!out)
            break;
        // The window never converts an empty box; here an empty argument is refused like any
        // text the base does not accept rather than read as 0.
        const auto result =
            text.empty() ? std::nullopt : baseconv::ConvertBaseText(sourceBase, eval::fromUtf8(text));
        if (!result) {
            err << eval::toUtf8(baseconv::InvalidInputMessage(sourceBase)) << '\n';
            status = 1;
            continue;
        }
        auto target = result->targets.begin();
        for (const int b : baseconv::kBases) {
            const std::u16string& line = b == sourceBase ? result->normalisedSource : (target++)->text;
            out << b << '\t' << eval::toUtf8(line) << '\n';
        }
    }
    return status;
}

} // namespace cli
