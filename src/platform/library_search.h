#pragma once

namespace platform {

// Makes every library the process loads from now on come from the system's own folder, never from the
// program's folder or the current one, where someone may have put a DLL of a system library's name. The
// first call of a program's main. Windows; nothing to do on Linux, whose loader never looks beside the
// program.
void LoadLibrariesFromSystemOnly();

} // namespace platform
