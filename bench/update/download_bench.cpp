// DownloadPackage against the curl command-line tool on the same loopback download, in the same run:
// throughput ratio and the peak memory of each. Every side runs as a fresh process of its own (this
// program started again in another role), so that the peaks measured are their own.
//
//   download_bench [MiB...]   default: 200 and 20

#include "bench_args.h"
#include "update/update_context.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Rounds for each size. The best time is kept from them, while processor time is divided by this
// number to give a mean.
constexpr int kRounds = 7;

// Serves a package of the given size to every GET, from one 1 MiB buffer, until killed.
int Serve(std::uint64_t size) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so the kernel picks a free one when binding, and getsockname reads
    // back which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 4) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 1;
    std::printf("%d\n", ntohs(address.sin_port));
    // Standard output is a pipe here and so fully buffered. Without the flush the port would never
    // leave this process, as the loop below does not end, and the parent would block in its read.
    std::fflush(stdout);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 31);
    for (;;) {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        std::string request;
        char buffer[4096];
        // The end of the headers may arrive split over several reads, so the search runs over all
        // the text gathered so far.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        // The file name given here has to match the bench.zip that main removes after each fetch.
        // The exact Content-Length lets the client tell a complete body from a broken one.
        const std::string head =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) +
            "\r\nContent-Disposition: attachment; filename=\"bench.zip\"\r\nConnection: close\r\n\r\n";
        // MSG_NOSIGNAL turns a client that hung up into a failed send; otherwise SIGPIPE would end
        // the server and the remaining rounds with it.
        bool ok = send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
        for (std::uint64_t left = size; ok && left > 0;) {
            const size_t take = static_cast<size_t>(std::min<std::uint64_t>(left, block.size()));
            // A send may take less than asked, so only the bytes really sent are subtracted. The
            // next one starts at the head of the block again, which means that the length of the
            // body is exact but its pattern may shift.
            const ssize_t sent = send(fd, block.data(), take, MSG_NOSIGNAL);
            ok = sent > 0;
            left -= ok ? static_cast<std::uint64_t>(sent) : 0;
        }
        close(fd);
    }
}

// Runs in a child process of its own, so the exit code is the only result that reaches the parent,
// through Run::ok.
int Fetch(const std::string& url, const std::string& folder) {
    CUpdateContext ctx;
    std::string path;
    return ctx.DownloadPackage(url, folder, path) ? 0 : 1;
}

struct Run {
    double seconds = 0;
    double cpuSeconds = 0;
    long peakKib = 0;
    bool ok = false;
};

// Starts a program, waits for it and returns its cost. The arguments are taken by value because
// argv needs writable strings that live until the spawn. A name without a slash, such as curl, is
// looked up in PATH. If nothing could be started, the Run comes back with ok false and zero
// figures.
Run Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    Run run;
    // Taken before the spawn, so process start-up counts in the time of both sides.
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return run;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, whereas getrusage for children would give a peak
    // over all those reaped so far. Linux states ru_maxrss in KiB.
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakKib = usage.ru_maxrss;
    run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

} // namespace

constexpr const char* kUsage =
    "usage: download_bench [MIB...]   (default: 200 20)\n"
    "Downloads packages of the given sizes from a loopback server with the tool's\n"
    "download and with curl, and prints their rates, CPU and peak memory ratios.\n";

int main(int argc, char** argv) {
    if (HelpAsked(argc, argv))
        return Usage(kUsage, true);
    // The resolved path of the running binary, so that the other roles start the same program
    // whatever the working folder or the way it was called.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    if (argc == 3 && std::string(argv[1]) == "--serve") {
        const std::optional<std::uint64_t> mib = DecimalArgument(argv[2]);
        // The number after --serve is a count of bytes, unlike the sizes on the user's command
        // line: for 20 MiB the parent passes 20 << 20 = 20971520.
        return mib ? Serve(*mib) : Usage(kUsage, false);
    }
    if (argc == 4 && std::string(argv[1]) == "--fetch")
        return Fetch(argv[2], argv[3]);

    std::vector<std::uint64_t> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::optional<std::uint64_t> mib = DecimalArgument(argv[i]);
        if (!mib || *mib == 0)
            return Usage(kUsage, false);
        sizes.push_back(*mib);
    }
    if (sizes.empty())
        sizes = {200, 20};

    const std::string folder =
        std::filesystem::temp_directory_path() / ("download_bench." + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::printf("%8s %12s %12s %8s %10s %14s %14s\n", "MiB", "ours MiB/s", "curl MiB/s", "ratio", "cpu ratio",
                "ours peak KiB", "curl peak KiB");
    int failures = 0;
    for (std::uint64_t mib : sizes) {
        // The server: this program in its serving role, telling its port on a pipe.
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return 1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        std::string sizeText = std::to_string(mib << 20);
        std::string serveFlag = "--serve";
        std::string selfCopy = self;
        char* serverArgv[] = {selfCopy.data(), serveFlag.data(), sizeText.data(), nullptr};
        pid_t server = 0;
        posix_spawn(&server, self.c_str(), &actions, nullptr, serverArgv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent must drop its copy of the write end, or the read below would wait forever for
        // a server that failed to start. With no writer left it returns 0 instead, and the program
        // ends with 1.
        close(pipeFds[1]);
        char portText[16] = {};
        const ssize_t got = read(pipeFds[0], portText, sizeof portText - 1);
        close(pipeFds[0]);
        if (got <= 0)
            return 1;
        // The last byte read is the newline after the port: "45123\n" gives got = 6, of which five
        // characters go into the address.
        const std::string url =
            "http://127.0.0.1:" + std::string(portText, static_cast<size_t>(got - 1)) + "/p";

        Run ours, curl;
        // A start value far above any real run, so the first round replaces it.
        ours.seconds = curl.seconds = 1e9;
        // Alternating rounds, best of each, so that a busy moment of the machine hits both alike.
        for (int round = 0; round < kRounds; ++round) {
            const Run a = Spawn({self, "--fetch", url, folder});
            // Each side's file is deleted before the next run, so every download writes a new file
            // and the folder holds one package at a time.
            std::filesystem::remove(folder + "/bench.zip");
            const Run b = Spawn({"curl", "-s", "-f", "-o", folder + "/curl.zip", url});
            std::filesystem::remove(folder + "/curl.zip");
            failures += !a.ok + !b.ok;
            if (a.seconds < ours.seconds)
                ours.seconds = a.seconds;
            if (b.seconds < curl.seconds)
                curl.seconds = b.seconds;
            // Adding a seventh of each round builds the mean directly, so the ratio printed below
            // needs no further division. Peaks are treated the other way, with the largest of the
            // rounds kept.
            ours.cpuSeconds += a.cpuSeconds / kRounds;
            curl.cpuSeconds += b.cpuSeconds / kRounds;
            ours.peakKib = std::max(ours.peakKib, a.peakKib);
            curl.peakKib = std::max(curl.peakKib, b.peakKib);
        }
        // The server loops until killed. Waiting for it as well reaps the process before the next
        // size starts a server with its own length and port.
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        // Throughput comes from the fastest round: 200 MiB in 0.5 s prints as 400 MiB/s.
        const double oursRate = static_cast<double>(mib) / ours.seconds;
        const double curlRate = static_cast<double>(mib) / curl.seconds;
        // The cpu ratio is curl's mean processor time over ours: above 1 when ours needs less.
        std::printf("%8llu %12.1f %12.1f %8.3f %10.3f %14ld %14ld\n", static_cast<unsigned long long>(mib),
                    oursRate, curlRate, oursRate / curlRate, curl.cpuSeconds / ours.cpuSeconds, ours.peakKib,
                    curl.peakKib);
    }
    std::filesystem::remove_all(folder);
    if (failures)
        std::printf("%d downloads failed\n", failures);
    return failures ? 1 : 0;
}
