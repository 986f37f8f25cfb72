#include "platform/serial_port.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <thread>

namespace platform {

namespace {

speed_t SpeedCode(std::uint32_t baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B0;
    }
}

tcflag_t SizeFlag(std::uint8_t bits) {
    switch (bits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    case 8:
        return CS8;
    default:
        return 0;
    }
}

} // namespace

struct SerialPort::Line {
    int fd = -1;
    std::uint32_t baudRate = 115200;
    bool lost = false;
    bool dataExpected = false; // the last wait reported input
    PortOpenProblem openProblem = PortOpenProblem::None;
};

namespace {

PortOpenProblem ProblemOf(int error) {
    switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return PortOpenProblem::Missing;
    case EACCES:
    case EPERM:
        return PortOpenProblem::NoPermission;
    case EBUSY:
    case EWOULDBLOCK:
        return PortOpenProblem::InUse;
    case ENOTTY:
        return PortOpenProblem::NotATerminal;
    default:
        return PortOpenProblem::Other;
    }
}

} // namespace

SerialPort::SerialPort() : m_line(std::make_unique<Line>()) {}

SerialPort::~SerialPort() {
    Close();
}

bool SerialPort::IsOpen() const {
    return m_line->fd >= 0;
}

PortOpenProblem SerialPort::LastOpenProblem() const {
    return m_line->openProblem;
}

bool SerialPort::Open(const std::string& path) {
    Close();
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_line->openProblem = ProblemOf(errno);
        return false;
    }
    // Only a terminal is a port; the lock keeps out every other user of the node, root included, which
    // TIOCEXCL alone would not.
    const bool terminal = isatty(fd) != 0;
    if (!terminal || flock(fd, LOCK_EX | LOCK_NB) != 0 || ioctl(fd, TIOCEXCL) != 0) {
        m_line->openProblem = terminal ? ProblemOf(errno) : PortOpenProblem::NotATerminal;
        ::close(fd);
        return false;
    }
    m_line->openProblem = PortOpenProblem::None;
    m_line->fd = fd;
    m_line->lost = false;
    m_line->dataExpected = false;
    return true;
}

bool SerialPort::Close() {
    if (m_line->fd < 0)
        return false;
    // A pseudo-terminal keeps the exclusive mode as long as its master is open; dropping it lets the port be
    // opened again after a reset.
    ioctl(m_line->fd, TIOCNXCL);
    flock(m_line->fd, LOCK_UN);
    ::close(m_line->fd);
    m_line->fd = -1;
    return true;
}

bool SerialPort::SetLine(std::uint32_t baudRate, std::uint8_t byteSize, std::uint8_t parity,
                         std::uint8_t stopBits) {
    if (m_line->fd < 0)
        return false;
    const speed_t speed = SpeedCode(baudRate);
    const tcflag_t size = SizeFlag(byteSize);
    if (speed == B0 || size == 0 || parity > 2 || stopBits > 2)
        return false;
    termios tio{};
    if (tcgetattr(m_line->fd, &tio) != 0)
        return false;
    const tcflag_t flowControl = tio.c_cflag & CRTSCTS;
    tio.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    tio.c_oflag &= ~OPOST;
    tio.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    tio.c_cflag |= size | CREAD | CLOCAL | flowControl;
    if (parity != 0)
        tio.c_cflag |= PARENB | (parity == 1 ? PARODD : 0);
    if (stopBits != 0)
        tio.c_cflag |= CSTOPB;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0 ||
        tcsetattr(m_line->fd, TCSANOW, &tio) != 0)
        return false;
    m_line->baudRate = baudRate;
    return true;
}

int SerialPort::ReadByte(std::uint8_t* byte) {
    if (m_line->fd < 0 || m_line->lost)
        return 0;
    const bool expected = m_line->dataExpected;
    m_line->dataExpected = false;
    const ssize_t n = ::read(m_line->fd, byte, 1);
    if (n == 1)
        return 1;
    // A raw line without a minimum count reads 0 bytes when nothing is queued; only when the wait has just
    // reported input, or on an I/O error, is the other side gone.
    if ((n == 0 && expected) || (n < 0 && errno != EAGAIN && errno != EINTR))
        m_line->lost = true;
    return 0;
}

std::size_t SerialPort::Write(const std::uint8_t* data, std::size_t length, const StopSignal* stop) {
    if (m_line->fd < 0)
        return 0;
    std::size_t done = 0;
    bool ok = true;
    while (ok && done < length) {
        const ssize_t n = ::write(m_line->fd, data + done, length - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            ok = false;
            break;
        }
        // The driver's queue is full: sleep until it takes more.
        pollfd fds[2] = {{m_line->fd, POLLOUT, 0}, {stop ? stop->Descriptor() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, kWriteStallMs);
        if (ready < 0 && errno == EINTR)
            continue;
        ok = ready > 0 && (fds[1].revents & POLLIN) == 0 &&
             (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) == 0;
    }
    if (ok && Drain(stop))
        return done;
    // A frame cut short would otherwise go out glued to the next one.
    tcflush(m_line->fd, TCOFLUSH);
    return 0;
}

// tcdrain would wait without bound and deaf to a stop; the driver's queue is watched instead. A USB port
// empties it within a millisecond or two, a UART at the line's rate, so the sleeps start short and never
// exceed the time the queued bytes need on the wire.
bool SerialPort::Drain(const StopSignal* stop) {
    using Clock = std::chrono::steady_clock;
    auto lastProgress = Clock::now();
    int lastQueued = -1;
    for (int backoffMs = 1;; backoffMs = std::min(backoffMs * 2, 50)) {
        int queued = 0;
        // A driver that reports no queue gets no unbounded wait either: the answer wait follows anyway.
        if (ioctl(m_line->fd, TIOCOUTQ, &queued) != 0)
            return true;
        if (queued <= 0)
            return true;
        if (lastQueued < 0 || queued < lastQueued) {
            lastQueued = queued;
            lastProgress = Clock::now();
        } else if (Clock::now() - lastProgress > std::chrono::milliseconds(kWriteStallMs)) {
            return false;
        }
        const auto wireMs = static_cast<int>(static_cast<std::uint64_t>(queued) * 10000 / m_line->baudRate);
        const int sleepMs = std::clamp(wireMs, 1, backoffMs);
        if (stop) {
            if (!stop->Sleep(sleepMs))
                return false;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
        }
    }
}

PortWait SerialPort::WaitReadable(int timeoutMs, const StopSignal* stop) {
    if (m_line->fd < 0 || m_line->lost)
        return PortWait::LineLost;
    pollfd fds[2] = {{m_line->fd, POLLIN, 0}, {stop ? stop->Descriptor() : -1, POLLIN, 0}};
    const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
    int ready;
    do {
        ready = ::poll(fds, count, timeoutMs < 0 ? 0 : timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0)
        return PortWait::LineLost;
    if (ready == 0)
        return PortWait::TimedOut;
    if (count == 2 && (fds[1].revents & POLLIN) != 0)
        return PortWait::Stopped;
    const pollfd& pfd = fds[0];
    if ((pfd.revents & POLLIN) != 0) {
        m_line->dataExpected = true;
        return PortWait::Readable;
    }
    m_line->lost = true;
    return PortWait::LineLost;
}

void SerialPort::Purge() {
    if (m_line->fd >= 0)
        tcflush(m_line->fd, TCIOFLUSH);
}

bool SerialPort::LineLost() const {
    return IsOpen() && m_line->lost;
}

} // namespace platform
