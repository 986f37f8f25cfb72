#pragma once

#include "update/tool_package.h"

#include <optional>

// The exit codes of the installer helper (install_helper.h), by which the user's tool tells what happened on
// the privileged side (Linux only).
inline constexpr int kHelperInstalled = 0;
inline constexpr int kHelperInstallFailed = 70; // the package manager failed or could not be started
inline constexpr int kHelperCannotRun = 71;     // wrong arguments, not root, no private work folder
inline constexpr int kHelperSettingsUnsafe =
    72; // the installation's settings may have been changed by others

// A package the helper refused: 80 to 82 its signature or publisher (or no trust is set up), 83 to 86 not
// this tool, this machine or a newer version, 87 the package is gone.
int HelperExitCode(ToolPackageVerdict verdict);
// The verdict behind a refusal's exit code (kHelperSettingsUnsafe reads as installation not set up); nothing
// for every other code.
std::optional<ToolPackageVerdict> HelperRefusal(int exitCode);
