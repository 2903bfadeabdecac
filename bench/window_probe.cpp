// Starts a windowed program on the current X display and measures, per run, the time from the
// start until the server maps the program's first top-level window, and the program's resident
// memory once that window has stood idle for a while. Used by scripts/measure-window.sh.
//
//   window_probe [--runs N] [--idle-ms M] [--label NAME] -- program [arguments...]
//
// Prints one line per run and a summary line with the medians:
//   NAME median map_ms=... rss_mib=... runs=N
// Exits 1 when the program never maps a window (30 s) or cannot be started.
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMapTimeoutMs = 30000;

struct Options {
    int runs = 5;
    int idleMs = 2000;
    std::string label = "program";
    std::vector<char*> command;
};

struct Run {
    double mapMs = -1;
    double rssMiB = -1;
};

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The _NET_WM_PID of a window, 0 when it has none.
pid_t WindowPid(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t pidAtom) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    pid_t pid = 0;
    if (reply != nullptr && xcb_get_property_value_length(reply) == 4)
        pid = static_cast<pid_t>(*static_cast<const uint32_t*>(xcb_get_property_value(reply)));
    std::free(reply);
    return pid;
}

double ResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

double Median(std::vector<double> values) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Run Measure(xcb_connection_t* connection, xcb_atom_t pidAtom, const Options& options) {
    Run run;
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, options.command[0], nullptr, nullptr, options.command.data(), environ) != 0)
        return run;

    // Every window mapped on the root: the first one that belongs to the child is its window.
    // A window without _NET_WM_PID (a client that does not set it) counts when it is the only
    // program starting, which is how the script runs it.
    const int fd = xcb_get_file_descriptor(connection);
    bool mapped = false;
    while (!mapped) {
        const double waited = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (waited > kMapTimeoutMs)
            break;
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (event == nullptr) {
            if (xcb_connection_has_error(connection) != 0)
                break;
            pollfd wait{fd, POLLIN, 0};
            poll(&wait, 1, 50);
            continue;
        }
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
            const auto at = Clock::now();
            if (map->override_redirect == 0) {
                const pid_t owner = WindowPid(connection, map->window, pidAtom);
                if (owner == 0 || owner == child) {
                    run.mapMs = std::chrono::duration<double, std::milli>(at - start).count();
                    mapped = true;
                }
            }
        }
        std::free(event);
    }

    if (mapped) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.idleMs));
        run.rssMiB = ResidentMiB(child);
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    // Drop the unmap and destroy notices of this run.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection))
        std::free(event);
    return run;
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    int at = 1;
    for (; at < argc; ++at) {
        const std::string argument = argv[at];
        if (argument == "--") {
            ++at;
            break;
        }
        if (at + 1 >= argc) {
            std::fprintf(stderr, "%s needs a value\n", argv[at]);
            return 2;
        }
        if (argument == "--runs")
            options.runs = std::max(1, std::atoi(argv[++at]));
        else if (argument == "--idle-ms")
            options.idleMs = std::max(0, std::atoi(argv[++at]));
        else if (argument == "--label")
            options.label = argv[++at];
        else {
            std::fprintf(stderr, "unknown option %s\n", argv[at]);
            return 2;
        }
    }
    for (; at < argc; ++at)
        options.command.push_back(argv[at]);
    if (options.command.empty()) {
        std::fprintf(stderr,
                     "usage: window_probe [--runs N] [--idle-ms M] [--label NAME] -- program [args]\n");
        return 2;
    }
    options.command.push_back(nullptr);

    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "cannot open the X display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    xcb_flush(connection);

    std::vector<double> maps;
    std::vector<double> memory;
    for (int i = 0; i < options.runs; ++i) {
        const Run run = Measure(connection, pidAtom, options);
        if (run.mapMs < 0) {
            std::fprintf(stderr, "%s: no window mapped in run %d\n", options.label.c_str(), i + 1);
            xcb_disconnect(connection);
            return 1;
        }
        std::printf("%s run %d map_ms=%.1f rss_mib=%.1f\n", options.label.c_str(), i + 1, run.mapMs,
                    run.rssMiB);
        std::fflush(stdout);
        maps.push_back(run.mapMs);
        memory.push_back(run.rssMiB);
    }
    std::printf("%s median map_ms=%.1f rss_mib=%.1f runs=%d\n", options.label.c_str(), Median(maps),
                Median(memory), options.runs);
    xcb_disconnect(connection);
    return 0;
}
