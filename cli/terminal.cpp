#include "cli/terminal.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <readline/history.h>
#include <readline/readline.h>

namespace cli {

namespace {

class TerminalLines final : public LineSource {
public:
    explicit TerminalLines(std::FILE* echo) {
        rl_instream = stdin;
        // Where the typed line and its editing show: standard output when it is the terminal,
        // else standard error, so `velmora-cli >answers.txt` keeps the file free of echoes.
        rl_outstream = echo;
        rl_readline_name = "velmora-cli";
        using_history();
    }

    std::optional<std::string> next() override {
        char* typed = readline("");
        if (typed == nullptr)
            return std::nullopt; // Ctrl+D on an empty line, or the terminal went away
        std::string line(typed);
        std::free(typed);
        if (!line.empty() && (history_length == 0 || line != history_get(history_base + history_length - 1)->line))
            add_history(line.c_str());
        return line;
    }

    bool failed() const override { return false; }
    int error() const override { return 0; }
};

} // namespace

std::unique_ptr<LineSource> OpenTerminalLines() {
    if (!::isatty(STDIN_FILENO))
        return nullptr;
    std::FILE* echo = ::isatty(STDOUT_FILENO) ? stdout : ::isatty(STDERR_FILENO) ? stderr : nullptr;
    if (echo == nullptr)
        return nullptr;
    // readline reads multibyte characters by the locale's character type; the numbers of the
    // engine never depend on the locale, so this changes nothing else.
    std::setlocale(LC_CTYPE, "");
    return std::make_unique<TerminalLines>(echo);
}

} // namespace cli
