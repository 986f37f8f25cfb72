#pragma once

namespace platform {

// Ends the process at once with the code: no destructor, no exit handler and no window code runs. Only the
// console is put back as the tool found it (ConsoleSetup, platform/terminal.h).
[[noreturn]] void ExitProcessNow(int code);

} // namespace platform
