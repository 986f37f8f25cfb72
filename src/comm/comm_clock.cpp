#include "comm/comm_clock.h"

#include <chrono>
#include <thread>

std::uint32_t CSystemCommClock::TickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void CSystemCommClock::Sleep(std::uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

platform::PortWait CSystemCommClock::WaitReadable(CCom& port, std::uint32_t ms) {
    return port.WaitReadable(static_cast<int>(ms));
}

CSystemCommClock& CSystemCommClock::Instance() {
    static CSystemCommClock clock;
    return clock;
}
