/*
 * Runs the device on one thread that waits on the host's descriptor and on a wake pipe. Bytes go
 * singly through the parser; each complete frame goes to the model, and its reply is turned into
 * frame bytes, held back for the paced wire time and written. Hang-up, jam and reconnect are
 * passed on through the callbacks given to Start. The mutex covers the model and the counters that
 * Record and WireTime read from other threads, and is not held while sleeping, writing or calling
 * back. Start resets the fault flags only; the model's record carries on.
 */
#include "device_simulator.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace devsim {

namespace {

// Longest request the host may send: 4500 payload bytes, so a length field of at most 4501.
constexpr std::size_t kMaxLengthField = 4501;

// Gives 0 for a speed not listed here.
std::uint32_t BaudOf(speed_t speed) {
    switch (speed) {
    case B9600:
        return 9600;
    case B19200:
        return 19200;
    case B38400:
        return 38400;
    case B57600:
        return 57600;
    case B115200:
        return 115200;
    case B230400:
        return 230400;
    default:
        return 0;
    }
}

// Carries on after partial writes. When the line is full it waits up to a second for room, then
// drops the rest, so a host that never reads cannot hold the thread for good.
void WriteAll(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pfd{fd, POLLOUT, 0};
            if (::poll(&pfd, 1, 1000) <= 0)
                return;
        } else {
            return; // the host's side is gone; a real device's answer would be lost too
        }
    }
}

} // namespace

// Works in three stages told apart by how many bytes are held: match the header, read the length
// at the sixth byte, then collect up to m_expected.
bool RequestParser::Feed(std::uint8_t byte, RequestFrame& frame, std::size_t& strayBytes) {
    static const std::uint8_t header[] = {0x55, 0xAA, 0xF0, 0xF8};
    if (m_bytes.size() < 4) {
        if (byte == header[m_bytes.size()]) {
            m_bytes.push_back(byte);
            return false;
        }
        // The held bytes turn out to be stray, but a 0x55 may begin the real header: 55 AA 55
        // counts two stray bytes and keeps the last.
        strayBytes += m_bytes.size() + (byte == 0x55 ? 0 : 1);
        m_bytes.clear();
        if (byte == 0x55)
            m_bytes.push_back(byte);
        return false;
    }
    m_bytes.push_back(byte);
    if (m_bytes.size() == 6) {
        const std::size_t length = static_cast<std::size_t>(m_bytes[4] << 8 | m_bytes[5]);
        // The length includes the sequence byte, so 0 is impossible. All six bytes are given up
        // and the search for a header starts afresh.
        if (length == 0 || length > kMaxLengthField) {
            strayBytes += m_bytes.size();
            m_bytes.clear();
            return false;
        }
        // Header and length take 6 bytes and the check 1. For a two-byte payload the length is 3
        // and the whole frame 10 bytes.
        m_expected = 6 + length + 1;
        return false;
    }
    // At five bytes m_expected still belongs to the previous frame, hence the separate test for 6.
    if (m_bytes.size() < 6 || m_bytes.size() < m_expected)
        return false;
    // The XOR takes in the check byte itself, so a matching frame comes to 0. The first two header
    // bytes are left out.
    std::uint8_t check = 0;
    for (std::size_t i = 2; i < m_bytes.size(); ++i)
        check ^= m_bytes[i];
    frame = RequestFrame{};
    frame.sequence = m_bytes[6];
    frame.payload.assign(m_bytes.begin() + 7, m_bytes.end() - 1);
    frame.checkOk = check == 0;
    m_bytes.clear();
    return true;
}

// Payload 64 07 00 with sequence 5 has length 4 and makes 11 bytes; the XOR from F8 up to the last
// payload byte is 6A, or 95 when corrupted.
std::vector<std::uint8_t> BuildAnswerFrame(std::uint8_t sequence, const std::vector<std::uint8_t>& payload,
                                           bool corruptCheck) {
    const std::size_t length = payload.size() + 1;
    std::vector<std::uint8_t> frame(payload.size() + 8);
    frame[0] = 0x55;
    frame[1] = 0xAA;
    frame[2] = 0xF8;
    frame[3] = 0xF0;
    frame[4] = static_cast<std::uint8_t>(length >> 8);
    frame[5] = static_cast<std::uint8_t>(length);
    frame[6] = sequence;
    std::copy(payload.begin(), payload.end(), frame.begin() + 7);
    std::uint8_t check = 0;
    for (std::size_t i = 2; i + 1 < frame.size(); ++i)
        check ^= frame[i];
    frame.back() = corruptCheck ? static_cast<std::uint8_t>(~check) : check;
    return frame;
}

DeviceSimulator::DeviceSimulator(DeviceScript script)
    : m_model(std::move(script)), m_paceBaud(m_model.Script().paceBaud) {}

DeviceSimulator::~DeviceSimulator() {
    Stop();
}

void DeviceSimulator::Start(int fd, std::function<void()> unplug, std::function<void()> jam,
                            std::function<void()> reconnect) {
    // An earlier thread must have ended before the descriptor, callbacks and flags it uses are
    // replaced.
    Stop();
    m_fd = fd;
    m_unplug = std::move(unplug);
    m_jam = std::move(jam);
    m_reconnect = std::move(reconnect);
    m_unplugged = false;
    m_deaf = false;
    m_chattering = false;
    m_stop = false;
    // Without the pipe Stop could not wake the thread from its unlimited wait, so no thread is
    // started.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_thread = std::thread([this] { Serve(); });
}

void DeviceSimulator::Stop() {
    if (!m_thread.joinable())
        return;
    // Set before the wake byte is written, so the woken thread finds it. The pipe is closed only
    // after the join, because the thread polls it until then.
    m_stop = true;
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &wake, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    m_wake[0] = m_wake[1] = -1;
}

// Returns a copy made under the lock, so it can be called while the thread runs. Stray bytes are
// counted here, not in the model, and are filled in last.
DeviceRecord DeviceSimulator::Record() const {
    std::lock_guard lock(m_mutex);
    DeviceRecord record = m_model.Record();
    record.strayBytes = m_strayBytes;
    return record;
}

std::chrono::nanoseconds DeviceSimulator::WireTime() const {
    std::lock_guard lock(m_mutex);
    if (m_paceBaud == 0)
        return {};
    // At 115200 baud, 11520 bytes take one second.
    return std::chrono::nanoseconds(m_wireBytes * 10 * 1'000'000'000ULL / m_paceBaud);
}

LineView DeviceSimulator::ReadLine() const {
    LineView view;
    termios tio{};
    // Fails on a descriptor that is no terminal, such as a pipe; known then stays false.
    if (tcgetattr(m_fd, &tio) != 0)
        return view;
    view.known = true;
    view.baudRate = BaudOf(cfgetospeed(&tio));
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        view.dataBits = 5;
        break;
    case CS6:
        view.dataBits = 6;
        break;
    case CS7:
        view.dataBits = 7;
        break;
    default:
        view.dataBits = 8;
        break;
    }
    view.parity = (tio.c_cflag & PARENB) != 0;
    view.stopBits = (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
    view.raw = (tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) == 0 && (tio.c_oflag & OPOST) == 0 &&
               (tio.c_iflag & (ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP)) == 0 &&
               (tio.c_cflag & CREAD) != 0 && (tio.c_cflag & CLOCAL) != 0;
    return view;
}

void DeviceSimulator::Serve() {
    std::uint8_t buffer[8192];
    for (;;) {
        // A deaf device leaves the host's bytes where they are; a chattering one sends every millisecond.
        pollfd fds[2] = {{m_deaf ? -1 : m_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        const int ready = ::poll(fds, 2, m_chattering ? 1 : -1);
        if (ready < 0 && errno != EINTR)
            return;
        // The drain ends when read finds nothing more, so the descriptor should be non-blocking;
        // otherwise that read can wait, and Stop with it.
        if (m_stop) {
            // What the host sent before the stop still belongs to the session.
            for (ssize_t n; !m_unplugged && !m_deaf && (n = ::read(m_fd, buffer, sizeof buffer)) > 0;)
                TakeIn(buffer, static_cast<std::size_t>(n));
            return;
        }
        if (m_chattering)
            Chatter();
        if ((fds[0].revents & POLLNVAL) != 0)
            return;
        bool idle = (fds[0].revents & (POLLHUP | POLLERR)) != 0;
        // Tested apart from the hang-up, since bytes sent before the host closed the port can
        // still be waiting.
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0) {
                TakeIn(buffer, static_cast<std::size_t>(n));
                if (m_unplugged)
                    return; // the descriptor may be closed already
            } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                idle = true;
            }
        }
        if (idle) {
            // No host has the port open: look again a little later instead of spinning on the hang-up.
            pollfd wake{m_wake[0], POLLIN, 0};
            ::poll(&wake, 1, 5);
        }
    }
}

void DeviceSimulator::TakeIn(const std::uint8_t* data, std::size_t length) {
    // Both flags can change inside Answer, so bytes behind the frame that triggered the fault are
    // dropped.
    for (std::size_t i = 0; i < length && !m_unplugged && !m_deaf; ++i) {
        RequestFrame frame;
        bool complete;
        {
            // Released before Answer, which takes the same non-recursive mutex and would otherwise
            // deadlock.
            std::lock_guard lock(m_mutex);
            if (m_parser.Empty())
                m_frameStart = std::chrono::steady_clock::now();
            complete = m_parser.Feed(data[i], frame, m_strayBytes);
        }
        if (complete) {
            frame.line = ReadLine();
            Answer(frame);
        }
    }
}

void DeviceSimulator::Answer(const RequestFrame& frame) {
    const std::size_t requestBytes = frame.payload.size() + 8;
    Reply reply;
    {
        std::lock_guard lock(m_mutex);
        reply = m_model.Handle(frame);
        m_wireBytes += requestBytes;
    }
    std::vector<std::uint8_t> bytes;
    if (reply.send)
        bytes = BuildAnswerFrame(frame.sequence, reply.payload, reply.corruptCheck);

    if (m_paceBaud != 0) {
        using namespace std::chrono;
        // Ten bits a byte: at 9600 baud about 1.04 ms. A 10-byte request and an 11-byte answer end
        // about 21.9 ms after the start.
        const auto perByte = nanoseconds(10 * 1'000'000'000ULL / m_paceBaud);
        // A request that came in while the wire was still busy starts only once the previous
        // exchange is over.
        const auto arrived = std::max(m_frameStart, m_wireFree) + perByte * requestBytes;
        const auto sent = arrived + perByte * bytes.size();
        std::this_thread::sleep_until(sent);
        std::lock_guard lock(m_mutex);
        m_wireFree = sent;
        m_wireBytes += bytes.size();
    }
    if (reply.hangUp) {
        // Set before the callback; the return then keeps this thread from touching a descriptor
        // the callback may have closed.
        m_unplugged = true;
        if (m_unplug)
            m_unplug();
        return;
    }
    // Comes on top of the paced time and does not move m_wireFree.
    if (reply.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    if (reply.send)
        WriteAll(m_fd, bytes);
    // Stays on once set, until the next Start; Serve then sends the noise between its polls.
    m_chattering = m_chattering || reply.chatter;
    if (reply.reconnect && m_reconnect)
        m_reconnect();
    // Comes after the write, so the answer goes out before the line is jammed.
    if (reply.stopReading) {
        m_deaf = true;
        if (m_jam)
            m_jam();
    }
}

void DeviceSimulator::Chatter() {
    // Never 0x55, so no frame can start; a host that does not read only makes the write fail.
    static const std::vector<std::uint8_t> noise(32, 0xA5);
    // One attempt without WriteAll's waiting; noise that finds no room is simply lost.
    [[maybe_unused]] const ssize_t n = ::write(m_fd, noise.data(), noise.size());
}

} // namespace devsim
