#pragma once

#include <string>

namespace platform {

// Opens the installer with the shell's "open" verb, without parameters or working folder, shown normally
// (ShellExecuteW). True when the shell reported that it started. Windows only.
bool OpenInstaller(const std::string& path);

} // namespace platform
