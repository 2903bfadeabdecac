// velmora-cli: the calculator for terminals and scripts, plus the wording and base tools.
#include "cli/calculator.h"
#include "cli/output.h"
#include "cli/toolcommands.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kUsage =
    "用法：\n"
    "  velmora-cli [选项] [算式...]        计算每个算式，每行输出一个结果\n"
    "  velmora-cli [选项] --file 文件      逐行计算算式文件（默认 GBK 编码）\n"
    "  velmora-cli [选项]                  从标准输入逐行读取算式（默认 UTF-8）\n"
    "  velmora-cli words [--json] 文本...  结果的中文数字、财务大写和数字分组\n"
    "  velmora-cli base 进制 文本...       在 2、8、10、16、32 进制之间转换\n"
    "选项：\n"
    "  -p, --precision N   结果的小数位数，0 到 18，默认 2\n"
    "  --general           以 15 位有效数字的通用格式输出\n"
    "  --json              每个算式输出一行 JSON\n"
    "  --file 文件         算式文件\n"
    "  --encoding 编码     utf-8 或 gbk，用于算式文件或标准输入\n"
    "  --results 文件      另外写出结果文件（算式=结果，GBK，CR LF）\n"
    "  --                  其后的参数都是算式（例如以“-”开头的算式）\n"
    "  -h, --help          显示本说明\n"
    "退出状态：0 全部成功，1 有算式失败，2 用法错误或文件无法读取。\n";

int usageError(const std::string& message) {
    std::cerr << "velmora-cli: " << message << "\n" << kUsage;
    return cli::kUsageOrInput;
}

bool parsePrecision(const std::string& text, int& precision) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    precision = std::stoi(text);
    return precision <= 18;
}

int runTool(const std::string& name, std::vector<std::string> args, std::ostream& out) {
    if (name == "words") {
        bool json = false;
        std::vector<std::string> texts;
        bool optionsDone = false;
        for (const std::string& a : args) {
            if (!optionsDone && a == "--json")
                json = true;
            else if (!optionsDone && a == "--")
                optionsDone = true;
            else
                texts.push_back(a);
        }
        return cli::RunWordsCommand(texts, json, out, std::cerr);
    }
    if (args.empty())
        return usageError("base 需要进制");
    const std::string base = args.front();
    args.erase(args.begin());
    if (!args.empty() && args.front() == "--")
        args.erase(args.begin());
    return cli::RunBaseCommand(base, args, out, std::cerr);
}

} // namespace

static int run(int argc, char** argv, std::ostream& out) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "words" || args[0] == "base"))
        return runTool(args[0], std::vector<std::string>(args.begin() + 1, args.end()), out);

    cli::CalculatorOptions options;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::string& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        std::string v;
        if (optionsDone) {
            options.expressions.push_back(a);
        } else if (a == "--") {
            optionsDone = true;
        } else if (a == "-h" || a == "--help") {
            out << kUsage;
            return cli::kAllSucceeded;
        } else if (a == "-p" || a == "--precision") {
            if (!value(v) || !parsePrecision(v, options.precision))
                return usageError("精度必须是 0 到 18 的整数");
        } else if (a.rfind("-p", 0) == 0 && a.size() > 2 && std::isdigit(static_cast<unsigned char>(a[2]))) {
            if (!parsePrecision(a.substr(2), options.precision))
                return usageError("精度必须是 0 到 18 的整数");
        } else if (a.rfind("--precision=", 0) == 0) {
            if (!parsePrecision(a.substr(12), options.precision))
                return usageError("精度必须是 0 到 18 的整数");
        } else if (a == "--general") {
            options.general = true;
        } else if (a == "--json") {
            options.json = true;
        } else if (a == "--file") {
            if (!value(v))
                return usageError("--file 需要文件名");
            options.file = v;
        } else if (a == "--results") {
            if (!value(v))
                return usageError("--results 需要文件名");
            options.resultsFile = v;
        } else if (a == "--encoding") {
            if (!value(v))
                return usageError("--encoding 需要 utf-8 或 gbk");
            if (v == "utf-8" || v == "utf8" || v == "UTF-8")
                options.encoding = cli::Encoding::Utf8;
            else if (v == "gbk" || v == "GBK")
                options.encoding = cli::Encoding::Gbk;
            else
                return usageError("未知编码：" + v);
        } else if (a.rfind("--", 0) == 0) {
            return usageError("未知选项：" + a);
        } else {
            // Anything else is an expression, also one that starts with "-" such as -2^2.
            options.expressions.push_back(a);
        }
    }
    if (options.file && !options.expressions.empty())
        return usageError("--file 不能与命令行算式同时使用");
    return cli::RunCalculator(options, stdin, out, std::cerr);
}

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    cli::DescriptorOutput output(STDOUT_FILENO);
    std::ostream out(&output);
    int status;
    try {
        status = run(argc, argv, out);
    } catch (const std::bad_alloc&) {
        // A line without end (say, standard input from /dev/zero) outgrows memory: stop cleanly.
        std::cerr << "velmora-cli: 内存不足，输入的行过长\n";
        status = cli::kUsageOrInput;
    }
    return cli::FinishOutput(output, status, std::cerr);
}
