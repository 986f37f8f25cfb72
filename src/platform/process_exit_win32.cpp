#include "platform/process_exit.h"

#include <windows.h>

namespace platform {

void ExitProcessNow(int code) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    // TerminateProcess on the own process does not come back; should it, the process still ends here.
    ExitProcess(static_cast<UINT>(code));
}

} // namespace platform
