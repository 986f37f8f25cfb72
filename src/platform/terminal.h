#pragma once

#include "platform/stop_signal.h"

#include <string>

namespace platform {

enum class StdStream { Input, Output, Error };

// Whether the stream is a terminal a person looks at (or types on).
bool IsTerminal(StdStream stream);

// Columns of the terminal behind the stream; 0 when it is none or does not say.
int TerminalColumns(StdStream stream);

// Makes a console show the tool's UTF-8 text as it is written (Windows consoles start in an OEM code page);
// nothing to do on Linux.
void UseUtf8Output();

enum class LineRead { Line, End, Stopped };
// One line typed on standard input, without its line end. Waits until a line comes, the input ends or `stop`
// (when given) is raised.
LineRead ReadInputLine(std::string& line, const StopSignal* stop);

} // namespace platform
