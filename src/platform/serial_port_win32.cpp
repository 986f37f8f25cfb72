#include "platform/serial_port.h"

#include "platform/overlapped_io_win32.h"
#include "platform/serial_line_state_win32.h"
#include "platform/wide_text_win32.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

namespace platform {

namespace {

// Driver queues of the serial communications API, each way.
constexpr DWORD kQueueBytes = 4500;
// While the driver's event wait (WaitCommEvent) is armed, the input queue is still looked at this often: a
// driver that misses an edge costs this much time, never the answer.
constexpr DWORD kQueueRecheckMs = 50;
// A driver whose event wait cannot be used is polled this often instead. Wine on a pseudo-terminal is one:
// without modem lines it cancels every wait although the line works.
constexpr DWORD kInputPollMs = 2;
// How long a cancelled transfer, or one the closing of the handle ended, may take to give its record back.
constexpr DWORD kHandBackMs = 1000;
// Event waits in a row that end without input: more than a stale event (bytes read since it was raised) can
// explain, so the driver's event wait is not used any more on this opening of the port.
constexpr int kIdleWakeLimit = 8;

// The stop signal's event; nullptr without a signal or when the system gave it no event.
HANDLE StopEvent(const StopSignal* stop) {
    return stop ? reinterpret_cast<HANDLE>(stop->Native()) : nullptr;
}

bool StopRaised(const StopSignal* stop) {
    return stop && stop->Raised();
}

// What a failed CreateFileW says of the port. A COM port that another program holds answers "access denied".
PortOpenProblem OpenProblemOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return PortOpenProblem::Missing;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return PortOpenProblem::InUse;
    default:
        return PortOpenProblem::Other;
    }
}

// What became of the driver's event wait.
enum class Watch {
    Armed,    // pending: its event is set when a character arrives
    Woke,     // it ended with an event; the queue tells whether input is there
    Unusable, // it failed though the line answers: poll instead
    Lost,     // the device is gone
};

} // namespace

struct SerialPort::Line {
    HANDLE port = INVALID_HANDLE_VALUE;
    std::uint32_t baudRate = 115200;
    bool lost = false;
    bool eventWaitWorks = true;
    // Separate records, each with its own event, so a write never disturbs a read and the event wait can be
    // watched beside the stop signal.
    std::unique_ptr<OverlappedIo> read = std::make_unique<OverlappedIo>();
    std::unique_ptr<OverlappedIo> write = std::make_unique<OverlappedIo>();
    std::unique_ptr<OverlappedIo> watch = std::make_unique<OverlappedIo>();
    PortOpenProblem openProblem = PortOpenProblem::None;

    bool HasEvents() const { return read->event && write->event && watch->event; }

    // Clears the driver's error state (a line error blocks further transfers until it is cleared) and tells
    // how many bytes wait in the input queue; -1 when the port no longer answers: the device is gone.
    long Queued() {
        DWORD errors = 0;
        COMSTAT status{};
        if (!ClearCommError(port, &errors, &status)) {
            lost = true;
            return -1;
        }
        return static_cast<long>(status.cbInQue);
    }

    Watch ArmWatch() {
        if (WaitCommEvent(port, &watch->events, watch->Begin()))
            return Watch::Woke;
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING)
            return WatchFailed(error);
        watch->pending = true;
        return Watch::Armed;
    }

    // The armed wait's event is set.
    Watch CollectWatch() {
        DWORD ignored = 0;
        const bool ended = GetOverlappedResult(port, &watch->record, &ignored, FALSE) != 0;
        const DWORD error = ended ? ERROR_SUCCESS : GetLastError();
        watch->pending = false;
        return ended ? Watch::Woke : WatchFailed(error);
    }

    Watch WatchFailed(DWORD error) {
        // A removed device fails its requests so.
        if (error == ERROR_BAD_COMMAND || error == ERROR_ACCESS_DENIED) {
            lost = true;
            return Watch::Lost;
        }
        // A cancelled wait (ERROR_OPERATION_ABORTED) means the same only when the port no longer answers.
        if (Queued() < 0)
            return Watch::Lost;
        eventWaitWorks = false;
        return Watch::Unusable;
    }

    // No event wait outlives the wait for input that armed it.
    void CancelWatch() {
        if (!watch->pending)
            return;
        CancelIoEx(port, &watch->record);
        // Setting the event mask ends a pending wait with every driver; Wine does not honour the cancel.
        SetCommMask(port, EV_RXCHAR);
        // A driver that keeps the record past the bound leaves the line unusable; Close settles it.
        if (!watch->Settle(kHandBackMs)) {
            lost = true;
            return;
        }
        DWORD ignored = 0;
        GetOverlappedResult(port, &watch->record, &ignored, FALSE);
    }
};

SerialPort::SerialPort() : m_line(std::make_unique<Line>()) {}

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::IsOpen() const {
    return m_line->port != INVALID_HANDLE_VALUE;
}

PortOpenProblem SerialPort::LastOpenProblem() const {
    return m_line->openProblem;
}

bool SerialPort::Open(const std::string& path) {
    Close();
    m_line->openProblem = PortOpenProblem::Other;
    const std::wstring name = Widen(path);
    if (name.empty() || !m_line->HasEvents())
        return false;
    // Not shared: the port is ours alone until closed.
    const HANDLE port = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OVERLAPPED | FILE_ATTRIBUTE_NORMAL, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        m_line->openProblem = OpenProblemOf(GetLastError());
        return false;
    }
    // Only a communications device is a port. Reads return at once with what is queued (an interval time-out
    // of MAXDWORD with no totals); writes have no time-out, their waits below bound them.
    COMMTIMEOUTS timeouts{MAXDWORD, 0, 0, 0, 0};
    if (GetFileType(port) != FILE_TYPE_CHAR || !SetupComm(port, kQueueBytes, kQueueBytes) ||
        !SetCommMask(port, EV_RXCHAR) || !SetCommTimeouts(port, &timeouts)) {
        CloseHandle(port);
        m_line->openProblem = PortOpenProblem::NotATerminal;
        return false;
    }
    m_line->openProblem = PortOpenProblem::None;
    m_line->port = port;
    m_line->lost = false;
    m_line->eventWaitWorks = true;
    return true;
}

bool SerialPort::Close() {
    if (m_line->port == INVALID_HANDLE_VALUE)
        return false;
    // Closing the handle ends what the driver still held (a write it did not give up when cancelled, an event
    // wait); only then may the records go.
    CloseHandle(m_line->port);
    m_line->port = INVALID_HANDLE_VALUE;
    SettleOrAbandon(m_line->read, kHandBackMs);
    SettleOrAbandon(m_line->write, kHandBackMs);
    SettleOrAbandon(m_line->watch, kHandBackMs);
    return true;
}

bool SerialPort::SetLine(std::uint32_t baudRate, std::uint8_t byteSize, std::uint8_t parity,
                         std::uint8_t stopBits) {
    if (m_line->port == INVALID_HANDLE_VALUE || baudRate == 0 || byteSize < 5 || byteSize > 8 || parity > 2 ||
        stopBits > 2)
        return false;
    DCB driver{};
    driver.DCBlength = sizeof driver;
    if (!GetCommState(m_line->port, &driver))
        return false;
    DCB state = RawLineState(driver, baudRate, byteSize, parity, stopBits);
    if (!SetCommState(m_line->port, &state))
        return false;
    m_line->baudRate = baudRate;
    return true;
}

int SerialPort::ReadByte(std::uint8_t* byte) {
    if (m_line->port == INVALID_HANDLE_VALUE || m_line->lost || m_line->Queued() <= 0)
        return 0;
    OverlappedIo& io = *m_line->read;
    DWORD got = 0;
    if (ReadFile(m_line->port, byte, 1, &got, io.Begin()))
        return static_cast<int>(got);
    if (GetLastError() != ERROR_IO_PENDING) {
        m_line->Queued();
        return 0;
    }
    // A byte is queued and the time-outs return at once, so this ends without waiting for the line.
    const bool ended = GetOverlappedResult(m_line->port, &io.record, &got, TRUE) != 0;
    io.pending = false;
    if (!ended) {
        m_line->Queued();
        return 0;
    }
    return static_cast<int>(got);
}

std::size_t SerialPort::Write(const std::uint8_t* data, std::size_t length, const StopSignal* stop) {
    if (m_line->port == INVALID_HANDLE_VALUE || m_line->lost || length == 0 || length > MAXDWORD ||
        m_line->Queued() < 0)
        return 0;
    OverlappedIo& io = *m_line->write;
    DWORD written = 0;
    bool done = WriteFile(m_line->port, data, static_cast<DWORD>(length), &written, io.Begin()) != 0;
    if (!done && GetLastError() == ERROR_IO_PENDING) {
        io.pending = true;
        // The write ends when the driver has sent the bytes; a stop or a driver that takes nothing for the
        // stall time ends it early.
        const HANDLE stopEvent = StopEvent(stop);
        const HANDLE events[2] = {io.event, stopEvent};
        const DWORD woke = WaitForMultipleObjects(stopEvent ? 2 : 1, events, FALSE, kWriteStallMs);
        if (woke == WAIT_OBJECT_0) {
            done = GetOverlappedResult(m_line->port, &io.record, &written, FALSE) != 0;
            io.pending = false;
        } else {
            PurgeComm(m_line->port, PURGE_TXABORT | PURGE_TXCLEAR);
            CancelIoEx(m_line->port, &io.record);
            // The record stays the driver's until the write has ended; a driver that holds on to it past the
            // bound leaves the line unusable, and Close waits for it once more.
            if (io.Settle(kWriteStallMs))
                GetOverlappedResult(m_line->port, &io.record, &written, FALSE);
            else
                m_line->lost = true;
            done = false;
        }
    }
    if (done && written == length)
        return written;
    // What a cut-short or partial write left queued is discarded, so that no fragment runs into the next
    // frame; the driver's error state is cleared for the next call.
    PurgeComm(m_line->port, PURGE_TXABORT | PURGE_TXCLEAR);
    m_line->Queued();
    return 0;
}

PortWait SerialPort::WaitReadable(int timeoutMs, const StopSignal* stop) {
    Line& line = *m_line;
    if (line.port == INVALID_HANDLE_VALUE || line.lost)
        return PortWait::LineLost;
    struct Disarm {
        Line& line;
        ~Disarm() { line.CancelWatch(); }
    } disarm{line};
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const HANDLE stopEvent = StopEvent(stop);
    int idleWakes = 0;
    for (;;) {
        // A raised stop wins over queued input, as it does on Linux.
        if (StopRaised(stop))
            return PortWait::Stopped;
        const long queued = line.Queued();
        if (queued < 0)
            return PortWait::LineLost;
        if (queued > 0)
            return PortWait::Readable;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return PortWait::TimedOut;
        if (line.eventWaitWorks && !line.watch->pending) {
            const Watch armed = line.ArmWatch();
            if (armed == Watch::Lost)
                return PortWait::LineLost;
            if (armed == Watch::Woke && ++idleWakes >= kIdleWakeLimit)
                line.eventWaitWorks = false;
            // The queue is looked at again once the wait is armed: a byte that came just before raised no
            // event.
            continue;
        }
        const bool armed = line.watch->pending;
        const DWORD slice =
            static_cast<DWORD>(std::min<long long>(left, armed ? kQueueRecheckMs : kInputPollMs));
        HANDLE events[2] = {};
        DWORD count = 0;
        if (armed)
            events[count++] = line.watch->event;
        if (stopEvent)
            events[count++] = stopEvent;
        DWORD woke = WAIT_TIMEOUT;
        if (count > 0)
            woke = WaitForMultipleObjects(count, events, FALSE, slice);
        else
            Sleep(slice);
        if (armed && woke == WAIT_OBJECT_0) {
            const Watch ended = line.CollectWatch();
            if (ended == Watch::Lost)
                return PortWait::LineLost;
            if (ended == Watch::Woke && ++idleWakes >= kIdleWakeLimit)
                line.eventWaitWorks = false;
        }
    }
}

void SerialPort::Purge() {
    if (m_line->port != INVALID_HANDLE_VALUE)
        PurgeComm(m_line->port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
}

bool SerialPort::LineLost() const {
    return IsOpen() && m_line->lost;
}

} // namespace platform
