#pragma once

#include <string>

namespace platform {

// What a privileged helper (the tool package's installer helper; Linux only) sets up before it does anything.

// Whether the process runs with root's rights.
bool RunsAsRoot();

// Files made from now on are for this user alone, and programs are looked up only in `searchPath`, whatever
// the caller's environment said.
void RestrictFilesAndSearchPath(const std::string& searchPath);

// Leaves the caller's terminal session: the terminal's Ctrl-C (and its hang-up) no longer reaches this
// process or the programs it starts. False when that could not be done.
bool LeaveTerminalSession();

} // namespace platform
