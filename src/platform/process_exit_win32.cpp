#include "platform/process_exit.h"

#include "platform/console_restore_win32.h"

#include <windows.h>

namespace platform {

void ExitProcessNow(int code) {
    // No destructor runs: the console the tool set up is put back here.
    RestoreConsole();
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    // TerminateProcess on the own process does not come back; should it, the process still ends here.
    ExitProcess(static_cast<UINT>(code));
}

} // namespace platform
