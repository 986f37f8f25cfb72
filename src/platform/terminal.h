#pragma once

#include "platform/stop_signal.h"

#include <string>

namespace platform {

enum class StdStream { Input, Output, Error };

// Whether the stream is a terminal a person looks at (or types on).
bool IsTerminal(StdStream stream);

// Columns of the terminal behind the stream; 0 when it is none or does not say.
int TerminalColumns(StdStream stream);

// Whether escape sequences written to the stream (standard output or error) steer the terminal: move the
// cursor, erase lines. A Windows console takes them only once ConsoleSetup turned them on.
bool TerminalTakesEscapes(StdStream stream);

// Sets the console up for the tool's text while it lives, and puts back what it found when it ends (also when
// the process is ended at once, platform/process_exit.h): UTF-8 output, as Windows consoles start in an OEM
// code page, and escape sequences for the live lines. Linux terminals take both as they are.
class ConsoleSetup {
public:
    ConsoleSetup();
    ~ConsoleSetup();
    ConsoleSetup(const ConsoleSetup&) = delete;
    ConsoleSetup& operator=(const ConsoleSetup&) = delete;

private:
    [[maybe_unused]] bool m_owner = false; // the one that made the changes (one at a time)
};

enum class LineRead { Line, End, Stopped };
// One line typed on standard input, without its line end. Waits until a line comes, the input ends or `stop`
// (when given) is raised.
LineRead ReadInputLine(std::string& line, const StopSignal* stop);

} // namespace platform
