// 'program --all' on several simulated interfaces paced at 115200 baud against 'program' on one, in the same
// run: the command line's wall time for all of them / its wall time for one (goal <= 1.05), and its CPU time
// per device as a share of a core (goal <= 0.02).
//
// Each run is devsim's testbed with the command line inside; the bench starts itself there as well (--child),
// so that it can take the command line's own resource use when it ends.
// Usage: program_all_bench [--devices N] [--size BYTES]
#include "bench_args.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr const char* kUsage =
    "usage: program_all_bench [--devices N] [--size BYTES]\n"
    "Programs N simulated interfaces (default 4) at once and one alone, each paced at\n"
    "115200 baud with an image of BYTES bytes (default 102400), and prints the wall\n"
    "time ratio and the command line's CPU time per device.\n";

struct Figures {
    int exitCode = -1;
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

// Child mode, inside the testbed: runs the command line, prints its wall and CPU time.
int Child(char** command) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, command[0], nullptr, nullptr, command, environ) != 0) {
        std::perror("program_all_bench: start");
        return 127;
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("figures: exit %d wall %.6f cpu %.6f\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, wall,
                cpu);
    return 0;
}

Figures Run(const std::string& self, const std::string& devsim, const std::string& cli,
            const std::string& folder, int devices) {
    std::string command = "'" + devsim + "' testbed --pace 115200";
    for (int i = 1; i < devices; ++i)
        command += " --device --pace 115200";
    command += " -- '" + self + "' --child '" + cli + "' program" + (devices > 1 ? " --all" : "") +
               " --image image.bin --json";
    command = "cd '" + folder + "' && " + command + " 2>/dev/null";
    Figures figures;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return figures;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        std::sscanf(line, "figures: exit %d wall %lf cpu %lf", &figures.exitCode, &figures.wallSeconds,
                    &figures.cpuSeconds);
    pclose(pipe);
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::strcmp(argv[1], "--child") == 0)
        return Child(argv + 2);
    std::uint64_t devices = 4;
    std::uint64_t size = 100 * 1024;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        std::optional<std::uint64_t> value;
        if (std::strcmp(argv[i], "--devices") == 0 && hasValue && (value = DecimalArgument(argv[i + 1])) &&
            *value >= 2 && *value <= 16) {
            devices = *value;
            ++i;
        } else if (std::strcmp(argv[i], "--size") == 0 && hasValue &&
                   (value = DecimalArgument(argv[i + 1])) && *value > 0 && *value <= 983040) {
            size = *value;
            ++i;
        } else {
            return Usage(kUsage, HelpAsked(argc, argv));
        }
    }
    const std::filesystem::path self = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path build = self.parent_path().parent_path();
    const std::string devsim = (build / "bin" / "devsim").string();
    const std::string cli = (build / "bin" / "FirmwareUpdateToolCli").string();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("program_all_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream image(folder / "image.bin", std::ios::binary);
        std::uint32_t x = 1;
        for (std::uint64_t i = 0; i < size; ++i) {
            x = x * 1664525 + 1013904223;
            image.put(static_cast<char>(x >> 24));
        }
    }

    const Figures one = Run(self.string(), devsim, cli, folder.string(), 1);
    const Figures all = Run(self.string(), devsim, cli, folder.string(), static_cast<int>(devices));
    std::filesystem::remove_all(folder);
    std::printf("one device: exit %d, wall %.3f s, CPU %.3f s\n", one.exitCode, one.wallSeconds,
                one.cpuSeconds);
    std::printf("%d devices: exit %d, wall %.3f s, CPU %.3f s\n", static_cast<int>(devices), all.exitCode,
                all.wallSeconds, all.cpuSeconds);
    if (one.exitCode != 0 || all.exitCode != 0 || one.wallSeconds <= 0) {
        std::printf("a run failed\n");
        return 1;
    }
    std::printf("wall, all / one: %.4f (goal <= 1.05)\n", all.wallSeconds / one.wallSeconds);
    std::printf("CPU per device, share of a core: %.4f (goal <= 0.02)\n",
                all.cpuSeconds / all.wallSeconds / static_cast<double>(devices));
    return 0;
}
