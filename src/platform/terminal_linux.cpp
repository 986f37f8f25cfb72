/*
 * Answers questions about the standard streams and reads typed lines through plain descriptors.
 * ReadInputLine polls standard input together with the stop signal, then takes one byte per round.
 */
#include "platform/terminal.h"

#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

int Descriptor(StdStream stream) {
    switch (stream) {
    case StdStream::Input:
        return STDIN_FILENO;
    case StdStream::Output:
        return STDOUT_FILENO;
    case StdStream::Error:
        return STDERR_FILENO;
    }
    return -1;
}

} // namespace

bool IsTerminal(StdStream stream) {
    return isatty(Descriptor(stream)) == 1;
}

int TerminalColumns(StdStream stream) {
    winsize size{};
    if (ioctl(Descriptor(stream), TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

bool TerminalTakesEscapes(StdStream stream) {
    return stream != StdStream::Input && IsTerminal(stream);
}

ConsoleSetup::ConsoleSetup() = default;
ConsoleSetup::~ConsoleSetup() = default;

LineRead ReadInputLine(std::string& line, const StopSignal* stop) {
    line.clear();
    for (;;) {
        // poll ignores a descriptor of -1, so without a stop only the input can wake it.
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {stop ? stop->Descriptor() : -1, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return LineRead::End;
        // Checked before the input, so a stop wins over text already waiting.
        if ((fds[1].revents & POLLIN) != 0)
            return LineRead::Stopped;
        // One byte at a time: what follows the line stays for whoever reads the input next.
        char c = 0;
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        // A last line without a newline still counts: "abc" at the end of input gives Line, and
        // the next call gives End.
        if (n <= 0)
            return line.empty() ? LineRead::End : LineRead::Line;
        if (c == '\n')
            return LineRead::Line;
        // Longer lines are read to their end but cut: of 5000 bytes the first 4096 are kept.
        if (line.size() < 4096)
            line += c;
    }
}

} // namespace platform
