#pragma once

namespace platform {

// Used only by the Windows sources of this folder. Puts the console back as ConsoleSetup found it (its output
// code page, the output modes); nothing when no setup is in force. For ends that run no destructor.
void RestoreConsole();

} // namespace platform
