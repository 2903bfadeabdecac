// Velmora's command line against `bc -l` on the same generated inputs, measured side by side in
// one run (the machine is shared and noisy, so only the ratios of interleaved medians count).
//
//   peer_compare [terms] [lines] [repetitions] [family repetitions]
//
// The families are long single-line expressions of one function each, where bc has the function
// (s, c, a, l, and a factorial defined at the top of bc's input).
//
// Prints, per workload, both medians and the ratio; exits 1 when a program fails on its input.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Writes pairs of equivalent inputs into a temporary directory, one in Velmora's syntax and one in
// bc's, then runs both programs on them in alternation and prints the median times and their
// ratio. The generators fill the files first; each file pair becomes a workload with its own
// repetition count, and the main loop hands both sides of it to the same spawning timer. All input
// streams must be closed before the first timed run, which the nested blocks and the family loop's
// scope see to. The times are wall-clock times of whole processes, start-up included.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Workload {
    std::string name;
    fs::path velmoraInput;
    // Arguments alone do not carry the input: velmoraInput is opened as standard input as well,
    // even for the workload that names its file with --file.
    std::vector<std::string> velmoraArgs; // after the program
    fs::path bcInput;
    // 1 for a single long expression; a larger count makes the report add lines per second.
    long lines;
};

// Runs argv with stdin from `input` and stdout/stderr discarded; returns seconds, or -1 on failure.
double timed(const std::vector<std::string>& argv, const fs::path& input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 0 comes from the file, so bc, which reads its standard input after any named
    // files, ends at end of file.
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // The list must end in a null pointer. The other pointers refer to argv's own strings, so argv
    // has to stay alive and unchanged until the spawn returns.
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    // Released before rc is looked at, so that the failure path frees the actions too.
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn leaves no child, so there is nothing to wait for.
    if (rc != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // Read only after waitpid, so the interval covers the child's whole life; an end by signal or
    // a nonzero exit status then turns the result into -1.
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(end - start).count();
}

// Sorts its own copy, leaving the caller's order alone. The vector must not be empty; for an even
// count the upper middle value is taken, the third of four.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string decimal(std::mt19937& rng) {
    // The whole part starts at 1, so a generated number is never zero and can stand as a divisor
    // or as the argument of a logarithm.
    std::uniform_int_distribution<int> whole(1, 999), frac(0, 99);
    return std::to_string(whole(rng)) + "." + std::to_string(frac(rng) / 10) + std::to_string(frac(rng) % 10 + 1);
}

// One short line in both syntaxes: Velmora's and bc's.
std::pair<std::string, std::string> mixedLine(std::mt19937& rng) {
    const std::string a = decimal(rng), b = decimal(rng), c = decimal(rng);
    // From 1 to 10, a whole number because it becomes the operand of a factorial.
    const std::string n = std::to_string(rng() % 10 + 1);
    switch (rng() % 10) {
    case 0:
        return {a + "+" + b + "*" + c, a + "+" + b + "*" + c};
    case 1:
        return {"(" + a + "-" + b + ")/" + c, "(" + a + "-" + b + ")/" + c};
    case 2:
        // Square and curly brackets exist only on Velmora's side; bc gets round ones in the same
        // places.
        return {"[" + a + "+" + b + "]*" + c, "(" + a + "+" + b + ")*" + c};
    case 3:
        return {"sin" + a + "+cos" + b, "s(" + a + ")+c(" + b + ")"};
    case 4:
        // Relies on f being defined at the top of bc's input file.
        return {n + "!+" + a, "f(" + n + ")+" + a};
    case 5:
        return {a + "^2-" + b, a + "^2-" + b};
    case 6:
        return {"ln" + a + "*" + b, "l(" + a + ")*" + b};
    case 7:
        // bc has only the natural logarithm, so base 2 is written as a quotient: log2,8.5 becomes
        // l(8.5)/l(2).
        return {"log2," + a, "l(" + a + ")/l(2)"};
    case 8:
        return {"arctan" + a + "/" + b, "a(" + a + ")/" + b};
    default:
        return {"{" + a + "*" + b + "}-" + c, "(" + a + "*" + b + ")-" + c};
    }
}

// The families compared with bc: Velmora's term, bc's term, and bc's definitions.
struct FamilyPair {
    const char* name;
    // Both functions get the same term index and must yield the same value in their own syntax:
    // for i = 90, sin1.5 and s(1.5).
    std::string (*velmora)(long i);
    std::string (*bc)(long i);
    const char* preamble;
};

// Cycles through 0.5 to 88.5; i = 89 starts again at 0.5.
std::string half(long i) { return std::to_string(i % 89) + ".5"; }
// Shifted up by one, 1.5 to 89.5, which keeps every logarithm taken of it above zero.
std::string positive(long i) { return std::to_string(i % 89 + 1) + ".5"; }

// The loop does not run for 0 or 1, so f gives 1 for both; f(4) multiplies 4, 3 and 2.
constexpr const char* kBcFactorial =
    "define f(n) { auto r; r = 1; while (n > 1) { r = r * n; n = n - 1; }; return (r); }\n";

const FamilyPair kFamilies[] = {
    {"sin", [](long i) { return "sin" + half(i); }, [](long i) { return "s(" + half(i) + ")"; }, ""},
    {"cos", [](long i) { return "cos(" + half(i) + ")"; }, [](long i) { return "c(" + half(i) + ")"; }, ""},
    {"arctan", [](long i) { return "arctan" + half(i); }, [](long i) { return "a(" + half(i) + ")"; }, ""},
    {"ln", [](long i) { return "ln" + positive(i); }, [](long i) { return "l(" + positive(i) + ")"; }, ""},
    {"factorial", [](long i) { return std::to_string(i % 21) + "!"; },
     [](long i) { return "f(" + std::to_string(i % 21) + ")"; }, kBcFactorial},
};

} // namespace

int main(int argc, char** argv) {
    const long terms = argc > 1 ? std::atol(argv[1]) : 100000;
    const long lines = argc > 2 ? std::atol(argv[2]) : 100000;
    const int repetitions = argc > 3 ? std::atoi(argv[3]) : 5;
    const int familyRepetitions = argc > 4 ? std::atoi(argv[4]) : 3;
    const std::string velmora = VELMORA_CLI;
    // The process id keeps runs going on at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() / ("velmora-peer-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // A fixed seed, so repeated runs of the same build with the same arguments measure the same
    // text.
    std::mt19937 rng(7);

    {
        std::ofstream sum(dir / "sum.txt"), chain(dir / "chain.txt");
        for (long i = 0; i < terms; ++i) {
            sum << (i ? "+" : "") << decimal(rng);
            // Multiplying and dividing by the same number in turn keeps the running value near 1
            // and 1.5 however long the chain grows.
            chain << (i == 0 ? "1" : (i % 2 ? "*1.5" : "/1.5"));
        }
        sum << "\n";
        chain << "\n";
    }
    {
        // Binary mode leaves the explicit "\r\n" endings as written.
        std::ofstream mine(dir / "lines.txt", std::ios::binary), theirs(dir / "lines.bc");
        theirs << "define f(n) { auto r; r = 1; while (n > 1) { r = r * n; n = n - 1; }; return (r); }\n";
        for (long i = 0; i < lines; ++i) {
            const auto [v, b] = mixedLine(rng);
            mine << v << "\r\n";
            theirs << b << "\n";
        }
    }
    std::vector<std::pair<Workload, int>> familyWorkloads;
    for (const FamilyPair& f : kFamilies) {
        const fs::path mine = dir / (std::string(f.name) + ".txt");
        const fs::path theirs = dir / (std::string(f.name) + ".bc");
        std::ofstream m(mine), t(theirs);
        // The definition must come before the expression that calls it; it is empty for the
        // functions bc -l brings along.
        t << f.preamble;
        for (long i = 0; i < terms; ++i) {
            m << (i ? "+" : "") << f.velmora(i);
            t << (i ? "+" : "") << f.bc(i);
        }
        m << "\n";
        t << "\n";
        familyWorkloads.push_back(
            {{std::string(f.name) + " family, " + std::to_string(terms) + " terms", mine, {"--general"}, theirs, 1},
             familyRepetitions});
    }
    std::vector<std::pair<Workload, int>> runs;
    for (Workload w : std::vector<Workload>{
        {"sum of " + std::to_string(terms) + " terms", dir / "sum.txt", {"--general"}, dir / "sum.txt", 1},
        {"chain of " + std::to_string(terms) + " products and quotients", dir / "chain.txt", {"--general"},
         dir / "chain.txt", 1},
        {"file of " + std::to_string(lines) + " short mixed lines", dir / "lines.txt",
         {"--file", (dir / "lines.txt").string()}, dir / "lines.bc", lines},
         })
        runs.push_back({std::move(w), repetitions});
    runs.insert(runs.end(), familyWorkloads.begin(), familyWorkloads.end());

    int failures = 0;
    std::cout << "workload | velmora-cli median | bc -l median | velmora / bc time";
    std::cout << " | velmora lines/s | bc lines/s\n";
    for (const auto& [w, count] : runs) {
        std::vector<double> mine, theirs;
        for (int r = 0; r < count; ++r) { // interleaved, so both see the same load
            std::vector<std::string> args{velmora};
            args.insert(args.end(), w.velmoraArgs.begin(), w.velmoraArgs.end());
            mine.push_back(timed(args, w.velmoraInput));
            theirs.push_back(timed({"bc", "-l", "-q"}, w.bcInput));
        }
        // One failed run, marked by -1, drops the whole workload, since a median over the rest
        // would hide it.
        if (*std::min_element(mine.begin(), mine.end()) < 0 || *std::min_element(theirs.begin(), theirs.end()) < 0) {
            std::cout << w.name << " | a program failed on its input\n";
            ++failures;
            continue;
        }
        const double m = median(mine), t = median(theirs);
        // Below 1 means Velmora was faster. With medians of 50 ms and 200 ms this column shows
        // 0.25, and the remark after the line rates shows the inverse, 4.0 times bc.
        std::printf("%s | %.1f ms | %.1f ms | %.2f", w.name.c_str(), m * 1e3, t * 1e3, m / t);
        if (w.lines > 1)
            std::printf(" | %.0f | %.0f (velmora %.1f times bc)", static_cast<double>(w.lines) / m,
                        static_cast<double>(w.lines) / t, t / m);
        else
            std::printf(" | - | -");
        std::printf("\n");
    }
    fs::remove_all(dir);
    return failures ? 1 : 0;
}
