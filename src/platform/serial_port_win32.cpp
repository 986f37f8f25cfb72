#include "platform/serial_port.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <chrono>

namespace platform {

namespace {

// Driver queues of the serial communications API, each way.
constexpr DWORD kQueueBytes = 4500;
// How often a wait for input looks at the input queue. The port's own event wait (WaitCommEvent) is not
// relied on: drivers (and Wine on a pseudo-terminal) differ in when they report a character that came
// before the wait began.
constexpr DWORD kInputPollMs = 2;

// The stop signal's event; nullptr without a signal or when the system gave it no event.
HANDLE StopEvent(const StopSignal* stop) {
    return stop ? reinterpret_cast<HANDLE>(stop->Native()) : nullptr;
}

bool StopRaised(const StopSignal* stop) {
    return stop && stop->Raised();
}

} // namespace

namespace {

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

} // namespace

struct SerialPort::Line {
    HANDLE port = INVALID_HANDLE_VALUE;
    std::uint32_t baudRate = 115200;
    bool lost = false;
    // Separate records, each with its own event, so a write never disturbs a read and a wait can watch the
    // stop signal beside the transfer.
    OVERLAPPED read{};
    OVERLAPPED write{};
    HANDLE readEvent = nullptr;
    HANDLE writeEvent = nullptr;
    PortOpenProblem openProblem = PortOpenProblem::None;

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
};

SerialPort::SerialPort() : m_line(std::make_unique<Line>()) {
    m_line->readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    m_line->writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

SerialPort::~SerialPort() {
    Close();
    if (m_line->readEvent)
        CloseHandle(m_line->readEvent);
    if (m_line->writeEvent)
        CloseHandle(m_line->writeEvent);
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
    if (name.empty() || !m_line->readEvent || !m_line->writeEvent)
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
    return true;
}

bool SerialPort::Close() {
    if (m_line->port == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(m_line->port);
    m_line->port = INVALID_HANDLE_VALUE;
    return true;
}

bool SerialPort::SetLine(std::uint32_t baudRate, std::uint8_t byteSize, std::uint8_t parity,
                         std::uint8_t stopBits) {
    if (m_line->port == INVALID_HANDLE_VALUE || baudRate == 0 || byteSize < 5 || byteSize > 8 || parity > 2 ||
        stopBits > 2)
        return false;
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(m_line->port, &state))
        return false;
    // The four line parameters; a binary line without software flow control or character replacement. The
    // driver's hardware flow control is kept.
    state.BaudRate = baudRate;
    state.ByteSize = byteSize;
    state.Parity = parity;
    state.StopBits = stopBits;
    state.fBinary = TRUE;
    state.fParity = parity != 0;
    state.fOutX = FALSE;
    state.fInX = FALSE;
    state.fErrorChar = FALSE;
    state.fNull = FALSE;
    state.fAbortOnError = FALSE;
    if (!SetCommState(m_line->port, &state))
        return false;
    m_line->baudRate = baudRate;
    return true;
}

int SerialPort::ReadByte(std::uint8_t* byte) {
    if (m_line->port == INVALID_HANDLE_VALUE || m_line->lost || m_line->Queued() <= 0)
        return 0;
    OVERLAPPED& record = m_line->read;
    record = OVERLAPPED{};
    record.hEvent = m_line->readEvent;
    DWORD got = 0;
    if (ReadFile(m_line->port, byte, 1, &got, &record))
        return static_cast<int>(got);
    if (GetLastError() != ERROR_IO_PENDING) {
        m_line->Queued();
        return 0;
    }
    // A byte is queued and the time-outs return at once, so this ends without waiting for the line.
    if (!GetOverlappedResult(m_line->port, &record, &got, TRUE)) {
        m_line->Queued();
        return 0;
    }
    return static_cast<int>(got);
}

std::size_t SerialPort::Write(const std::uint8_t* data, std::size_t length, const StopSignal* stop) {
    if (m_line->port == INVALID_HANDLE_VALUE || m_line->lost || length == 0 || length > MAXDWORD ||
        m_line->Queued() < 0)
        return 0;
    OVERLAPPED& record = m_line->write;
    record = OVERLAPPED{};
    record.hEvent = m_line->writeEvent;
    DWORD written = 0;
    bool done = WriteFile(m_line->port, data, static_cast<DWORD>(length), &written, &record) != 0;
    if (!done && GetLastError() == ERROR_IO_PENDING) {
        // The write ends when the driver has sent the bytes; a stop or a driver that takes nothing for the
        // stall time ends it early.
        const HANDLE stopEvent = StopEvent(stop);
        const HANDLE events[2] = {m_line->writeEvent, stopEvent};
        const DWORD woke = WaitForMultipleObjects(stopEvent ? 2 : 1, events, FALSE, kWriteStallMs);
        if (woke == WAIT_OBJECT_0) {
            done = GetOverlappedResult(m_line->port, &record, &written, FALSE) != 0;
        } else {
            PurgeComm(m_line->port, PURGE_TXABORT | PURGE_TXCLEAR);
            CancelIoEx(m_line->port, &record);
            // The record stays the driver's until the write has ended; a driver that holds on to it past the
            // bound leaves the line unusable until it is closed.
            if (WaitForSingleObject(m_line->writeEvent, kWriteStallMs) != WAIT_OBJECT_0)
                m_line->lost = true;
            else
                GetOverlappedResult(m_line->port, &record, &written, FALSE);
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
    if (m_line->port == INVALID_HANDLE_VALUE || m_line->lost)
        return PortWait::LineLost;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // A raised stop wins over queued input, as it does on Linux.
        if (StopRaised(stop))
            return PortWait::Stopped;
        const long queued = m_line->Queued();
        if (queued < 0)
            return PortWait::LineLost;
        if (queued > 0)
            return PortWait::Readable;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return PortWait::TimedOut;
        const DWORD slice = left < kInputPollMs ? static_cast<DWORD>(left) : kInputPollMs;
        const HANDLE stopEvent = StopEvent(stop);
        if (stopEvent != nullptr)
            WaitForSingleObject(stopEvent, slice);
        else
            Sleep(slice);
    }
}

void SerialPort::Purge() {
    if (m_line->port != INVALID_HANDLE_VALUE)
        PurgeComm(m_line->port, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);
}

} // namespace platform
