#pragma once

#include <string>

namespace platform {

// The installation's script that resets the device's port after a failed open, as this system has it:
// "/reset.sh", run by /bin/sh, on Linux; "\reset.bat", run through the shell, on Windows. Below the program
// folder and taken as written.
std::string ResetScriptLocation();

// Starts the script at `path` without waiting for it, in `folder`. True when it was started.
bool StartResetScript(const std::string& path, const std::string& folder);

} // namespace platform
