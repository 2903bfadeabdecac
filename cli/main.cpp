// velmora-cli: the calculator for terminals and scripts, plus the wording and base tools.
#include "cli/calculator.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/toolcommands.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kVersion = "velmora-cli " VELMORA_VERSION "\n";

constexpr const char* kUsage =
    "用法：\n"
    "  velmora-cli [选项] [算式...]        计算每个算式，每行输出一个结果\n"
    "  velmora-cli [选项] --file 文件      逐行计算算式文件（GBK 或 UTF-8，见下）\n"
    "  velmora-cli [选项]                  从标准输入逐行读取算式（默认 UTF-8）；在终端上\n"
    "                                      可编辑行、用上下方向键调出本次输入过的行，Ctrl+D 结束\n"
    "  velmora-cli words [--json] 文本...  结果的中文数字、财务大写和数字分组\n"
    "  velmora-cli base 进制 文本...       在 2、8、10、16、32 进制之间转换\n"
    "选项：\n"
    "  -p, --precision N   结果的小数位数，0 到 18，默认 2\n"
    "  --general           以 15 位有效数字的通用格式输出\n"
    "  --json              每个算式输出一行 JSON（status 为 ok、brackets、error 或 empty）\n"
    "  --file 文件         算式文件，“-”表示标准输入；文件中的空行跳过\n"
    "  --encoding 编码     utf-8 或 gbk，指定算式文件或标准输入的编码\n"
    "  --results 文件      另外写出结果文件（算式=结果，GBK，CR LF）；\n"
    "                      “-”表示把结果文件写到标准输出，代替逐行的结果\n"
    "  --                  其后的参数都是算式（例如以“-”开头的算式）；“-”加字母开头的参数\n"
    "                      只有以函数名开头时（如 -sin1、-ln2）才算算式，否则是未知选项\n"
    "  -h, --help          显示本说明\n"
    "  -V, --version       显示版本\n"
    "算式文件以 UTF-8 BOM 开头，或全部字节是有效 UTF-8 且含非 ASCII 字符时按 UTF-8 读取，\n"
    "否则按 GBK 读取；标准输入默认 UTF-8。结果文件总是 GBK、CR LF。\n"
    "每个算式或输入行对应一行输出：失败的算式输出空行（原因写到标准错误），\n"
    "空的或只含空白的算式也输出空行，不算失败。\n"
    "正在读取的算式文件绝不会被写入：--results 指向它时拒绝运行。\n"
    "计算中出现提示（如除数为 0、阶乘超出范围）的算式照常输出结果，但算作失败。\n"
    "退出状态：0 全部成功，1 有算式失败，2 用法错误、文件无法读取或写入、\n"
    "结果文件就是输入文件、标准输出无法写入或内存不足。\n"
    "words 和 base 的说明：velmora-cli words --help、velmora-cli base --help。\n";

constexpr const char* kWordsUsage =
    "用法：velmora-cli words [--json] [--] 文本...\n"
    "对每个结果文本（如 12.5、-1234）输出三行：中文数字、财务大写、数字分组；\n"
    "--json 时每个文本输出一行 JSON（text、chinese、financial、grouped）。\n"
    "整数部分（含负号）超过 16 位或含数字、“-”、“.”以外字符的文本得到“<数据超出范围>”，\n"
    "并在标准错误输出说明。\n"
    "退出状态：0 全部转换，1 有文本为空或超出范围，2 用法错误或标准输出无法写入。\n";

constexpr const char* kBaseUsage =
    "用法：velmora-cli base 进制 [--] 文本...\n"
    "把每个文本从给定进制（2、8、10、16 或 32）转换为全部五种进制，\n"
    "每种一行“进制<TAB>文本”，按进制升序；源进制一行是规范化后的原文。\n"
    "退出状态：0 全部转换，1 有文本不被该进制接受（原因写到标准错误），\n"
    "2 用法错误（如未知进制）或标准输出无法写入。\n";

// One line naming the fault and one pointing to the help of the command that was used.
int usageError(const std::string& message, const std::string& command = "") {
    std::cerr << "velmora-cli: " << message << "\n"
              << "请运行“velmora-cli " << (command.empty() ? "" : command + " ") << "--help”查看用法。\n";
    return cli::kUsageOrInput;
}

bool isHelp(const std::string& a) { return a == "-h" || a == "--help"; }

// "-" and a letter reads as an option unless what follows the "-" starts with a function name
// (-sin1, -ln2, -log2,8): a typo such as -P or -v must not become an expression that fails.
bool looksLikeOption(const std::string& a) {
    // A lone "-" and "-2^2" leave here as expressions, since the second character must be a
    // letter. The cast is needed because isalpha does not accept a negative char, which a UTF-8
    // byte can be.
    if (a.size() < 2 || a[0] != '-' || !std::isalpha(static_cast<unsigned char>(a[1])))
        return false;
    static constexpr const char* kFunctionNames[] = {"sin",    "cos",    "tan",    "cot",    "sec",
                                                     "csc",    "arcsin", "arccos", "arctan", "arccot",
                                                     "arcsec", "arccsc", "ln",     "log"};
    const std::string_view rest = std::string_view(a).substr(1);
    for (const char* name : kFunctionNames) {
        // Only the beginning is compared: "-log2,8" matches "log" and stays an expression, while
        // "-v" matches nothing and counts as an option. A negated name absent from the list has to
        // follow "--" to be read as an expression.
        if (rest.starts_with(name))
            return false;
    }
    return true;
}

bool parsePrecision(const std::string& text, int& precision) {
    // Signs, spaces and a third digit are refused before the conversion, so std::stoi gets one or
    // two digits and can neither throw nor overflow: "18" passes, "-1" and "007" do not.
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Stored before the range check, so "19" writes 19 and returns false; a caller must give up on
    // false rather than use the value.
    precision = std::stoi(text);
    return precision <= 18;
}

// Options and texts may be mixed: --json counts wherever it stands before "--". Help is answered
// at once, and an unknown option stops the scan before a text is converted. A number with a single
// dash, such as "-1234", is a text.
int runWords(const std::vector<std::string>& args, std::ostream& out) {
    bool json = false;
    std::vector<std::string> texts;
    bool optionsDone = false;
    for (const std::string& a : args) {
        if (optionsDone) {
            texts.push_back(a);
        } else if (isHelp(a)) {
            out << kWordsUsage;
            return cli::kAllSucceeded;
        } else if (a == "--json") {
            json = true;
        } else if (a == "--") {
            optionsDone = true;
        } else if (a.rfind("--", 0) == 0) {
            return usageError("未知选项：" + a, "words"); // no number text starts with "--"
        } else {
            texts.push_back(a);
        }
    }
    return cli::RunWordsCommand(texts, json, out, std::cerr);
}

// The first argument is either help or the base; help is not looked for after that, so a later
// "-h" is a text to convert. The arguments come by value because the base and the separator are
// erased from them.
int runBase(std::vector<std::string> args, std::ostream& out) {
    if (!args.empty() && isHelp(args.front())) {
        out << kBaseUsage;
        return cli::kAllSucceeded;
    }
    if (args.empty())
        return usageError("base 需要进制", "base");
    const std::string base = args.front();
    args.erase(args.begin());
    // Only a "--" directly after the base is dropped: "16 -- FF" leaves one text, while a "--"
    // further on is itself a text.
    if (!args.empty() && args.front() == "--")
        args.erase(args.begin());
    const int status = cli::RunBaseCommand(base, args, out, std::cerr);
    if (status == cli::kUsageOrInput) // an unknown base, already named on standard error
        std::cerr << "请运行“velmora-cli base --help”查看用法。\n";
    return status;
}

} // namespace

// Tool names count only as the first argument. For the calculator, the loop fills the options
// completely before anything is calculated, so help or a usage error in a late argument means that
// no answers are printed. A repeated option overwrites its earlier value, and expressions keep
// their order.
static int run(int argc, char** argv, std::ostream& out) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "words")
        return runWords(std::vector<std::string>(args.begin() + 1, args.end()), out);
    if (!args.empty() && args[0] == "base")
        return runBase(std::vector<std::string>(args.begin() + 1, args.end()), out);

    cli::CalculatorOptions options;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // "--name VALUE" or "--name=VALUE"; nothing when the value is missing.
        const auto value = [&](const std::string& name) -> std::optional<std::string> {
            // Advancing i consumes the value, so the loop does not read it again as an option or
            // expression: in "--file -" the "-" is taken here. The reference to the option's own
            // text stays valid because args does not change.
            if (a == name)
                return i + 1 < args.size() ? std::optional<std::string>(args[++i]) : std::nullopt;
            // The extra 1 skips the "=": "--precision=4" gives "4", and "--precision=" gives an
            // empty string, which is not the same as a missing value.
            return a.substr(name.size() + 1);
        };
        // The "=" belongs to the prefix, so "--filex" is not taken for --file and ends as an
        // unknown option.
        const auto is = [&a](const std::string& name) { return a == name || a.rfind(name + "=", 0) == 0; };
        if (optionsDone) {
            options.expressions.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (isHelp(a)) {
            out << kUsage;
            return cli::kAllSucceeded;
        } else if (a == "-V" || a == "--version") {
            out << kVersion;
            return cli::kAllSucceeded;
        } else if (a == "-p" || is("--precision")) {
            const std::optional<std::string> v = value(a == "-p" ? "-p" : "--precision");
            if (!v || !parsePrecision(*v, options.precision))
                return usageError("精度必须是 0 到 18 的整数");
        } else if (a.rfind("-p", 0) == 0 && a.size() > 2 && std::isdigit(static_cast<unsigned char>(a[2]))) {
            if (!parsePrecision(a.substr(2), options.precision))
                return usageError("精度必须是 0 到 18 的整数");
        } else if (a == "--general") {
            options.general = true;
        } else if (a == "--json") {
            options.json = true;
        } else if (is("--file")) {
            const std::optional<std::string> v = value("--file");
            if (!v || v->empty())
                return usageError("--file 需要文件名（“-”表示标准输入）");
            options.file = *v;
        } else if (is("--results")) {
            const std::optional<std::string> v = value("--results");
            if (!v || v->empty())
                return usageError("--results 需要文件名（“-”表示标准输出）");
            options.resultsFile = *v;
        } else if (is("--encoding")) {
            const std::optional<std::string> v = value("--encoding");
            if (!v)
                return usageError("--encoding 需要 utf-8 或 gbk");
            if (*v == "utf-8" || *v == "utf8" || *v == "UTF-8")
                options.encoding = fileio::Encoding::Utf8;
            else if (*v == "gbk" || *v == "GBK")
                options.encoding = fileio::Encoding::Gbk;
            else
                return usageError("未知编码：" + *v + "（可用 utf-8 或 gbk）");
        } else if (a.rfind("--", 0) == 0 || looksLikeOption(a)) {
            // This test has to come after the known options, which it would otherwise reject.
            return usageError("未知选项：" + a);
        } else {
            // Anything else is an expression, also one that starts with "-" such as -2^2 or -sin1.
            options.expressions.push_back(a);
        }
    }
    if (options.file && !options.expressions.empty())
        return usageError("--file 不能与命令行算式同时使用");
    options.outputDescriptor = STDOUT_FILENO;
    // Line editing is tried only when the run reads standard input line by line; "--file -" goes
    // to the last call even at a terminal. For a pipe or a file OpenTerminalLines() returns null,
    // and the last call then reads the descriptor itself.
    if (options.expressions.empty() && !options.file) {
        if (const std::unique_ptr<cli::LineSource> typed = cli::OpenTerminalLines())
            return cli::RunCalculator(options, STDIN_FILENO, *typed, out, std::cerr);
    }
    return cli::RunCalculator(options, STDIN_FILENO, out, std::cerr);
}

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // Declared outside the try block and before the stream that points at it, so bytes still
    // buffered survive an exception and FinishOutput() can write them.
    cli::DescriptorOutput output(STDOUT_FILENO);
    std::ostream out(&output);
    int status;
    try {
        status = run(argc, argv, out);
    } catch (const std::bad_alloc&) {
        // The calculator reports its own lines; this is anything else running out of memory.
        std::cerr << "velmora-cli: 内存不足\n";
        status = cli::kUsageOrInput;
    }
    // Needed after help text and a memory failure too: bytes still buffered are written here, as
    // DescriptorOutput does not flush when it is destroyed. A failed write replaces the status
    // with 2.
    return cli::FinishOutput(output, status, std::cerr);
}
