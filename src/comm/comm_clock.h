#pragma once

#include "comm/com.h"

#include <cstdint>

// The time source and the waits of the protocol. The long waits (10 s for an answer, 2 s after a reset) go
// through here so that tests can run them on a clock of their own. A wait given a stop signal ends when it
// is raised.
class ICommClock {
public:
    virtual ~ICommClock() = default;
    // Milliseconds since some start; 32 bits, compared by unsigned subtraction.
    virtual std::uint32_t TickCount() = 0;
    virtual void Sleep(std::uint32_t ms, const platform::StopSignal* stop) = 0;
    // Sleeps until the port has a byte, the time is over, the device is gone or `stop` is raised.
    virtual platform::PortWait WaitReadable(CCom& port, std::uint32_t ms,
                                            const platform::StopSignal* stop) = 0;
};

// The real clock: monotonic milliseconds, real sleeps, real waits on the port.
class CSystemCommClock : public ICommClock {
public:
    std::uint32_t TickCount() override;
    void Sleep(std::uint32_t ms, const platform::StopSignal* stop) override;
    platform::PortWait WaitReadable(CCom& port, std::uint32_t ms, const platform::StopSignal* stop) override;

    static CSystemCommClock& Instance();
};
