#pragma once
// Runs velmora-cli as a process for the end-to-end tests: arguments quoted for the shell,
// standard input from a file, standard output and error captured whole.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace clitest {

struct CliRun {
    int status = -1; // the exit status, or 128 + the signal that ended the process
    std::string out;
    std::string err;
};

inline std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the program with `args` and standard input from `input`; the captured streams go through
// files in `scratch`, or standard output to `stdoutTarget` when one is given (say /dev/full).
inline CliRun RunCli(const std::filesystem::path& scratch, const std::vector<std::string>& args,
                     const std::filesystem::path& input, const std::string& stdoutTarget = "") {
    const std::filesystem::path out = scratch / "stdout", err = scratch / "stderr";
    std::string command = Quoted(VELMORA_CLI);
    for (const std::string& arg : args)
        command += ' ' + Quoted(arg);
    std::filesystem::remove(out);
    command += " <" + Quoted(input.string()) + " >" + Quoted(stdoutTarget.empty() ? out.string() : stdoutTarget) +
               " 2>" + Quoted(err.string());
    const int raw = std::system(command.c_str());
    CliRun result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    result.out = Slurp(out);
    result.err = Slurp(err);
    return result;
}

} // namespace clitest
