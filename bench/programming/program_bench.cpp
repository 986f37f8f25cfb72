// Programming a full image (983040 bytes) against the simulated device.
//   paced at 115200 baud: wall time / wire-time limit (every request and answer byte at 10 bits), and the
//   job's CPU time / wall time;
//   unpaced: total time and mean time per data block.
// Usage: program_bench [--unpaced-only]
#include "bench_args.h"
#include "programming/programming_context.h"

#include "device_simulator.h"
#include "pseudo_terminal.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

class BenchContext : public CProgrammingContext {};

struct Outcome {
    int code = -1;
    double wallSeconds = 0;
    double jobCpuSeconds = 0;
    double wireSeconds = 0;
    std::size_t blocks = 0;
    bool delivered = false;
};

// Runs one whole job against a fresh terminal and simulator. paceBaud goes straight into the
// device script; main passes 0 for the unpaced run and 115200 for the paced one.
Outcome Program(const std::string& folder, std::uint32_t paceBaud) {
    devsim::PseudoTerminal pty;
    devsim::DeviceScript script;
    script.paceBaud = paceBaud;
    devsim::DeviceSimulator sim(script);
    sim.Start(pty.master());
    BenchContext context;
    context.m_strAppFolder = folder;
    context.SetComPort(pty.portPath());
    // The tool logs all traffic; so does the benchmark, into the current directory's log folder.
    context.m_comm.CreateLog();
    context.m_bJobRunning = 1;

    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    std::thread worker([&] {
        // The job gets a thread of its own because CLOCK_THREAD_CPUTIME_ID counts only the thread
        // that reads it, so work done on other threads stays out of the figure. The thread is new,
        // so there is no earlier reading to subtract.
        outcome.code = context.ProgramThread();
        timespec cpu{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
        outcome.jobCpuSeconds = static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) / 1e9;
    });
    // The worker writes into outcome by reference, so its exit code and CPU time may be read only
    // after this join.
    worker.join();
    outcome.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sim.Stop();
    const devsim::DeviceRecord record = sim.Record();
    outcome.wireSeconds = std::chrono::duration<double>(sim.WireTime()).count();
    outcome.blocks = record.blockOffsets.size();
    // Needs both a matching digest and an image of the full size, so a job that ended early does
    // not count as delivered.
    outcome.delivered = record.digestMatched && record.image.size() == programming::kMaxImageSize;
    return outcome;
}

} // namespace

int main(int argc, char** argv) {
    const bool unpacedOnly = argc == 2 && std::strcmp(argv[1], "--unpaced-only") == 0;
    if (argc > 1 && !unpacedOnly)
        return Usage(
            "usage: program_bench [--unpaced-only]\n"
            "Programs a full image into the simulated device, paced at 115200 baud and unpaced, and\n"
            "prints the job's time against the wire time.\n",
            HelpAsked(argc, argv));
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("program_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "download");
    {
        // The enclosing braces close the stream, which flushes the image before the first job
        // opens it.
        std::ofstream image(folder / "download" / "DOWNLOAD.bin", std::ios::binary);
        std::uint32_t x = 1;
        for (std::uint64_t i = 0; i < programming::kMaxImageSize; ++i) {
            // Unsigned arithmetic wraps modulo 2^32, so every run writes the same bytes. The first
            // step gives 1664525 + 1013904223 = 1015568748, whose top byte is 60.
            x = x * 1664525 + 1013904223;
            image.put(static_cast<char>(x >> 24));
        }
    }
    // The job's log goes below the current directory, so this puts it in the temporary folder, to
    // be removed with it.
    std::filesystem::current_path(folder);

    const Outcome fast = Program(folder.string(), 0);
    std::printf("unpaced: exit %d, delivered %s, %.3f s in all, %zu blocks, %.3f ms per block\n", fast.code,
                fast.delivered ? "yes" : "no", fast.wallSeconds, fast.blocks,
                fast.blocks ? fast.wallSeconds * 1000 / static_cast<double>(fast.blocks) : 0.0);

    // Only delivery decides the exit code; a missed time goal shows in the printed figures alone.
    int result = fast.delivered ? 0 : 1;
    if (!unpacedOnly) {
        const Outcome paced = Program(folder.string(), 115200);
        std::printf(
            "paced at 115200: exit %d, delivered %s, wall %.3f s, wire-time limit %.3f s, job CPU %.3f s\n",
            paced.code, paced.delivered ? "yes" : "no", paced.wallSeconds, paced.wireSeconds,
            paced.jobCpuSeconds);
        std::printf("wall / wire-time limit: %.4f (goal <= 1.02)\n", paced.wallSeconds / paced.wireSeconds);
        std::printf("job CPU / wall: %.4f (goal <= 0.02)\n", paced.jobCpuSeconds / paced.wallSeconds);
        if (!paced.delivered)
            result = 1;
    }
    // Leaves the folder first, so that the process does not stay in a directory that has been
    // deleted.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(folder);
    return result;
}
