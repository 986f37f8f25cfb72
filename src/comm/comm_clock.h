#pragma once

#include "comm/com.h"

#include <cstdint>

// The time source and the waits of the protocol. The long waits (10 s for an answer, 2 s after a reset) go
// through here so that tests can run them on a clock of their own.
class ICommClock {
public:
    virtual ~ICommClock() = default;
    // Milliseconds since some start; 32 bits, compared by unsigned subtraction.
    virtual std::uint32_t TickCount() = 0;
    virtual void Sleep(std::uint32_t ms) = 0;
    // Sleeps until the port has a byte, the time is over, or the device is gone.
    virtual platform::PortWait WaitReadable(CCom& port, std::uint32_t ms) = 0;
};

// The real clock: monotonic milliseconds, real sleeps, real waits on the port.
class CSystemCommClock : public ICommClock {
public:
    std::uint32_t TickCount() override;
    void Sleep(std::uint32_t ms) override;
    platform::PortWait WaitReadable(CCom& port, std::uint32_t ms) override;

    static CSystemCommClock& Instance();
};
