/*
 * Supplies the protocol with time and waits from the steady clock, which setting the system time
 * does not move.
 */
#include "comm/comm_clock.h"

#include <chrono>
#include <thread>

std::uint32_t CSystemCommClock::TickCount() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The cast wraps to 0 after 2^32 ms, about 49.7 days; unsigned subtraction still works across
    // the wrap: 5 - 0xFFFFFFFB gives 10.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void CSystemCommClock::Sleep(std::uint32_t ms, const platform::StopSignal* stop) {
    if (stop)
        stop->Sleep(static_cast<int>(ms));
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

platform::PortWait CSystemCommClock::WaitReadable(CCom& port, std::uint32_t ms,
                                                  const platform::StopSignal* stop) {
    return port.WaitReadable(static_cast<int>(ms), stop);
}

CSystemCommClock& CSystemCommClock::Instance() {
    static CSystemCommClock clock;
    return clock;
}
