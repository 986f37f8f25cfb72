#pragma once

namespace platform {

// Ends the process at once with the code: no destructor, no exit handler and no window code runs.
[[noreturn]] void ExitProcessNow(int code);

} // namespace platform
