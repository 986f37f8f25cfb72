// Round trip of one Transact carrying a full data block (4104-byte payload) with the simulated device
// answering at once, against the same exchange done with bare writes and reads on the same kind of link.
#include "bench_args.h"
#include "comm/com_comm.h"

#include "device_simulator.h"
#include "pseudo_terminal.h"

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRounds = 300;

std::vector<std::uint8_t> BlockPayload() {
    std::vector<std::uint8_t> payload(4104);
    payload[0] = 0x24;
    payload[1] = 0x03;
    payload[6] = 0x10; // 4096 data bytes at offset 0
    for (std::size_t i = 8; i < payload.size(); ++i)
        payload[i] = static_cast<std::uint8_t>(i * 13);
    return payload;
}

// The host side without the protocol object: one write of the frame, then reads until the answer is complete.
double BareRoundTripMicros(const std::vector<std::uint8_t>& payload) {
    devsim::PseudoTerminal pty;
    devsim::DeviceScript script;
    devsim::DeviceSimulator sim(script);
    sim.Start(pty.master());
    {
        // The same raw line as the tool's; it stays set while the simulator holds the terminal open.
        CCom port;
        port.Open(pty.portPath());
        port.SetState({115200, 8, 0, 0});
    }
    const int fd = ::open(pty.portPath().c_str(), O_RDWR | O_NOCTTY);
    std::vector<std::uint8_t> frame(payload.size() + 8);
    double total = 0;
    for (int round = 0; round < kRounds; ++round) {
        frame[0] = 0x55;
        frame[1] = 0xAA;
        frame[2] = 0xF0;
        frame[3] = 0xF8;
        frame[4] = static_cast<std::uint8_t>((payload.size() + 1) >> 8);
        frame[5] = static_cast<std::uint8_t>(payload.size() + 1);
        frame[6] = static_cast<std::uint8_t>(round * 2 + 1);
        std::copy(payload.begin(), payload.end(), frame.begin() + 7);
        std::uint8_t check = 0;
        for (std::size_t i = 2; i + 1 < frame.size(); ++i)
            check ^= frame[i];
        frame.back() = check;
        const auto start = std::chrono::steady_clock::now();
        if (::write(fd, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size()))
            return -1;
        std::size_t have = 0;
        std::uint8_t answer[16];
        while (have < 11) {
            pollfd pfd{fd, POLLIN, 0};
            ::poll(&pfd, 1, 1000);
            const ssize_t n = ::read(fd, answer, sizeof answer);
            if (n <= 0)
                return -1;
            have += static_cast<std::size_t>(n);
        }
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(fd);
    return total / kRounds;
}

double TransactRoundTripMicros(const std::vector<std::uint8_t>& payload) {
    devsim::PseudoTerminal pty;
    devsim::DeviceSimulator sim({});
    sim.Start(pty.master());
    CComComm comm;
    if (!comm.Open(pty.portPath()))
        return -1;
    std::uint8_t answer[comm::kAnswerBufferSize];
    double total = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        if (comm.Transact(payload.data(), static_cast<int>(payload.size()), answer) != 3)
            return -1;
        total += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    return total / kRounds;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1)
        return Usage("usage: transact_bench\n"
                     "Time of one data-block exchange through the protocol, against a bare write and read.\n",
                     HelpAsked(argc, argv));
    const std::vector<std::uint8_t> payload = BlockPayload();
    // The device refuses blocks without a file header (status 1) but answers them at once all the same.
    // Alternate the two a few times so that neither profits from a warmed-up machine; keep the last pair.
    double bare = 0;
    double transact = 0;
    for (int pass = 0; pass < 3; ++pass) {
        bare = BareRoundTripMicros(payload);
        transact = TransactRoundTripMicros(payload);
    }
    std::printf("Transact of a 4104-byte payload: %.1f us per round trip (%d rounds)\n", transact, kRounds);
    std::printf("bare write and read of the same frames: %.1f us\n", bare);
    std::printf("Transact / bare: %.2f\n", transact / bare);
    std::printf("wire time of the same bytes at 115200 baud: %.1f us; Transact / wire time: %.4f\n",
                (4112.0 + 11.0) * 10 / 115200 * 1e6, transact / ((4112.0 + 11.0) * 10 / 115200 * 1e6));
    return transact < 0 || bare < 0 ? 1 : 0;
}
