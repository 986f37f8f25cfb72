// CPU time the process spends while ReceiveFrame waits through a silence of 10 s, as a share of the wall
// time. A loop that polls the port without sleeping would come close to the reference figure (a busy
// loop, 1.0).
#include "bench_args.h"
#include "comm/com_comm.h"

#include "pseudo_terminal.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        return Usage(
            "usage: receive_idle_bench\n"
            "CPU time of the answer wait for a silent device, against an idle sleep of the same length.\n",
            HelpAsked(argc, argv));
    devsim::PseudoTerminal pty; // nobody answers
    CComComm comm;
    if (!pty.ok() || !comm.Open(pty.portPath())) {
        std::fprintf(stderr, "no port\n");
        return 1;
    }
    std::uint8_t answer[comm::kAnswerBufferSize];

    double cpu0 = ProcessCpuSeconds();
    double wall0 = WallSeconds();
    const int got = comm.ReceiveFrame(answer);
    const double waitCpu = ProcessCpuSeconds() - cpu0;
    const double waitWall = WallSeconds() - wall0;

    // Reference: a loop that polls the clock without sleeping, for one second.
    cpu0 = ProcessCpuSeconds();
    wall0 = WallSeconds();
    volatile unsigned long spins = 0;
    while (WallSeconds() - wall0 < 1.0)
        spins = spins + 1;
    const double spinCpu = ProcessCpuSeconds() - cpu0;
    const double spinWall = WallSeconds() - wall0;

    std::printf("ReceiveFrame over silence: result %d after %.3f s wall, %.6f s CPU\n", got, waitWall,
                waitCpu);
    std::printf("CPU/wall while waiting: %.5f (goal < 0.01)\n", waitCpu / waitWall);
    std::printf("CPU/wall of a spinning reference loop: %.3f\n", spinCpu / spinWall);
    return 0;
}
