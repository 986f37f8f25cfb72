// Time from process start to the first painted main window of the tool, against a bare Qt dialog of the
// same size started the same way in the same run. Both run on a private Xvfb display and are watched from
// outside, so the tool runs exactly as shipped.
//
//     startup_bench [runs]      (default 9 runs of each, after one unmeasured warm-up run of each)

#include "bench_args.h"
#include "first_paint_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            const std::string& folder) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t child = -1;
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

void Stop(pid_t child) {
    if (child <= 0)
        return;
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

// The display the programs are started on, and a runtime folder of their own so that a copy of the tool
// running in the caller's session does not take the measured start for a second copy; the Qt platform
// choice of the caller is not passed on.
std::vector<std::string> ChildEnvironment(const std::string& display, const std::string& runtime = "") {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0 &&
            std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0)
            env.emplace_back(*e);
    }
    env.push_back("DISPLAY=" + display);
    if (!runtime.empty())
        env.push_back("XDG_RUNTIME_DIR=" + runtime);
    return env;
}

struct Xvfb {
    pid_t pid = -1;
    std::string display;
};

std::optional<Xvfb> StartXvfb() {
    // Xvfb picks a free display and writes its number to this pipe, which the child inherits.
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    Xvfb x;
    x.pid = Spawn({"/usr/bin/Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24",
                   "-br", "-nolisten", "tcp"},
                  ChildEnvironment(""), "");
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    close(fds[0]);
    if (x.pid <= 0 || number.empty()) {
        Stop(x.pid);
        return std::nullopt;
    }
    x.display = ":" + number;
    return x;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Program {
    const char* name;
    std::string exe;
    std::vector<double> mappedMs, paintedMs;
};

// One start: process start to the first painted window, then the program is ended.
bool Measure(FirstPaintProbe& probe, Program& program, const std::string& display,
             const std::string& folder) {
    const Clock::time_point start = Clock::now();
    const pid_t child = Spawn({program.exe}, ChildEnvironment(display, folder + "/runtime"), folder);
    if (child <= 0)
        return false;
    int status = 0;
    bool ended = false;
    const auto times = probe.WaitForPaint(800, 600, start + std::chrono::seconds(30), [&] {
        ended = ended || waitpid(child, &status, WNOHANG) == child;
        return !ended;
    });
    if (ended) {
        std::fprintf(stderr, "startup_bench: %s ended (status %d) before it painted\n", program.name, status);
        return false;
    }
    Stop(child);
    if (!times)
        return false;
    auto ms = [&](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - start).count();
    };
    program.mappedMs.push_back(ms(times->mapped));
    program.paintedMs.push_back(ms(times->painted));
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::optional<std::uint64_t> runsGiven = argc == 2 ? DecimalArgument(argv[1]) : std::nullopt;
    if (argc > 2 || (argc == 2 && (!runsGiven || *runsGiven == 0 || *runsGiven > 1000)))
        return Usage("usage: startup_bench [RUNS]   (default: 9)\n"
                     "Median time from process start to the first painted window, the tool against a bare\n"
                     "dialog, on a private Xvfb display.\n",
                     HelpAsked(argc, argv));
    const int runs = runsGiven ? static_cast<int>(*runsGiven) : 9;
    auto xvfb = StartXvfb();
    if (!xvfb) {
        std::fprintf(stderr, "startup_bench: Xvfb could not be started\n");
        return 1;
    }
    int result = 0;
    {
        FirstPaintProbe probe(xvfb->display);
        // The tool writes its communication log below its working folder.
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("startup_bench." + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "runtime");
        std::filesystem::permissions(folder / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        Program tool{"FirmwareUpdateTool", FWTOOL_TOOL_EXE, {}, {}};
        Program reference{"reference QDialog 800x600", FWTOOL_REFERENCE_EXE, {}, {}};
        if (!probe.Connected()) {
            std::fprintf(stderr, "startup_bench: cannot reach display %s\n", xvfb->display.c_str());
            result = 1;
        }
        // Alternate the two so that both see the same machine load; the first round warms the caches.
        for (int round = 0; result == 0 && round <= runs; ++round) {
            for (Program* p : {&tool, &reference}) {
                if (!Measure(probe, *p, xvfb->display, folder.string())) {
                    std::fprintf(stderr, "startup_bench: %s showed no painted 800x600 window\n", p->name);
                    result = 1;
                    break;
                }
                if (round == 0) {
                    p->mappedMs.clear();
                    p->paintedMs.clear();
                }
            }
        }
        std::filesystem::remove_all(folder);
        if (result == 0) {
            std::printf("start to first painted window, median of %d runs (display %s)\n", runs,
                        xvfb->display.c_str());
            for (const Program* p : {&tool, &reference})
                std::printf("  %-28s mapped %7.1f ms   painted %7.1f ms\n", p->name, Median(p->mappedMs),
                            Median(p->paintedMs));
            const double ratio = Median(tool.paintedMs) / Median(reference.paintedMs);
            std::printf("ratio tool / reference: %.2f (goal <= 1.5)\n", ratio);
        }
    }
    Stop(xvfb->pid);
    return result;
}
