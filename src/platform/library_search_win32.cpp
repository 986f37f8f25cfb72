#include "platform/library_search.h"

#include <windows.h>

namespace platform {

void LoadLibrariesFromSystemOnly() {
    // The libraries that are not the system's known DLLs are loaded on first use (delay-loaded), so this
    // covers them, as it covers whatever the system libraries load for us. Where it fails (a Windows 7
    // without KB2533623) the system's safe search order still puts the system folder before the current one.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace platform
