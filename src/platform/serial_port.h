#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/stop_signal.h"

namespace platform {

// What a wait for input ended with.
enum class PortWait {
    Readable, // at least one byte can be read
    TimedOut,
    LineLost, // the device is gone (hang-up or I/O error): no byte will come any more
    Stopped,  // the stop signal given to the wait was raised
};

// Why the last Open failed, for a message that names the cause.
enum class PortOpenProblem {
    None,
    Missing,      // no such node
    NoPermission, // the node exists, the user may not open it
    InUse,        // another program (or another open of this one) holds it
    NotATerminal, // the node is no serial port
    Other,
};

// One serial port, opened exclusively. Linux: a terminal device node (TIOCEXCL against other opens of the
// node, flock against other processes and other descriptors of this one), non-blocking. Windows: a
// communications device (COM3, \\.\COM12) through the serial communications API, not shared, overlapped.
class SerialPort {
public:
    SerialPort();
    ~SerialPort();
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // Opens an existing terminal device for reading and writing; closes a port that is still open first.
    bool Open(const std::string& path);
    // True when a port was open and has been closed.
    bool Close();
    bool IsOpen() const;
    PortOpenProblem LastOpenProblem() const;

    // Raw binary line: no echo, no translation of line ends or XON/XOFF, receiver on, modem lines ignored.
    // parity: 0 none, 1 odd, 2 even; stopBits: 0 one, 2 two (1, one and a half, is taken as two).
    // The driver's CTS flow setting is kept. Windows: nothing else an earlier program left in the driver
    // is: DTR and RTS raised, no DSR flow or sensitivity.
    bool SetLine(std::uint32_t baudRate, std::uint8_t byteSize, std::uint8_t parity, std::uint8_t stopBits);

    // Stores at most one byte; never waits. 0 when nothing is queued or the line is lost.
    int ReadByte(std::uint8_t* byte);
    // Writes everything and waits until it has left; bytes written, 0 on failure. Gives up when the driver
    // takes nothing for kWriteStallMs or `stop` (when given) is raised; what it left queued is then
    // discarded, so that no fragment runs into the next write.
    std::size_t Write(const std::uint8_t* data, std::size_t length, const StopSignal* stop = nullptr);
    // Sleeps until a byte can be read, the time is over, the line is lost or `stop` (when given) is raised.
    // Windows: on the driver's character event, with a look at the queue now and then for a driver that
    // misses one.
    PortWait WaitReadable(int timeoutMs, const StopSignal* stop = nullptr);
    // Discards queued input and output.
    void Purge();
    // Whether the open line has gone away (the device unplugged) since it was opened.
    bool LineLost() const;

    // A peer that takes no byte for this long is as good as gone.
    static constexpr int kWriteStallMs = 10000;

private:
    // Linux: waits, stop-aware, until the driver's output queue is empty.
    bool Drain(const StopSignal* stop);

    // What the system keeps of the open line; its own business.
    struct Line;
    std::unique_ptr<Line> m_line;
};

} // namespace platform
