#pragma once
// velmora-cli's calculator: each expression goes through the same calculation as the window's
// Enter key, and its answer is one line (display text, general form or a JSON object).

#include "cli/linereader.h"
#include "fileio/diskfiles.h"
#include "fileio/textcodec.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

using fileio::Encoding;

enum ExitStatus { kAllSucceeded = 0, kSomeFailed = 1, kUsageOrInput = 2 };

// "-" as the expression file names standard input, as the results file standard output.
inline constexpr std::string_view kStandardStream = "-";

struct CalculatorOptions {
    int precision = 2;
    bool general = false;
    bool json = false;
    std::optional<std::string> file;        // an expression file instead of arguments or stdin
    std::optional<Encoding> encoding;       // default: detected for a file, UTF-8 for standard input
    std::optional<std::string> resultsFile; // "expression=result" lines, CR LF, GBK; "-" in place
                                            // of the answers on standard output
    std::vector<std::string> expressions;   // UTF-8 arguments; none means read the input
    int outputDescriptor = -1;              // where `out` goes, when it is a descriptor: it may
                                            // not be the file being read
};

// Runs the expressions (or the file, or the descriptor `input` line by line) and returns the exit
// status. The expression file and the results file are read and written through `calls`, a line
// at a time: memory does not grow with the file. The results file is put in place only when the
// whole input was read and every answer written.
int RunCalculator(const CalculatorOptions& options, int input, std::ostream& out, std::ostream& err,
                  fileio::SystemCalls& calls = fileio::HostSystemCalls());

// The same, with the lines of standard input taken from `typed` (a terminal read with line
// editing) when the run reads standard input line by line; `input` still serves --file -.
int RunCalculator(const CalculatorOptions& options, int input, LineSource& typed, std::ostream& out,
                  std::ostream& err, fileio::SystemCalls& calls = fileio::HostSystemCalls());

} // namespace cli
