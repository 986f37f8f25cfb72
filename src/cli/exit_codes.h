#pragma once

#include "platform/serial_port.h"
#include "programming/program_failure.h"

namespace cli {

// The command line's exit codes; the README and the manual page table them.
inline constexpr int kExitOk = 0;       // done; for check: everything is up to date
inline constexpr int kExitFailed = 1;   // the device stopped answering, or another failure
inline constexpr int kExitUsage = 2;    // the command line itself is wrong
inline constexpr int kExitNoDevice = 3; // no interface attached (or none with a port)
inline constexpr int kExitImage = 4;    // the image cannot be read or is too large
inline constexpr int kExitPort = 5;     // the port cannot be opened (missing, in use, no permission)
inline constexpr int kExitRefused = 6;  // the device refused: mode, key, file header or digest
inline constexpr int kExitNeedsAdministrator = 7; // the interface's driver is missing; installing it needs an
                                                  // administrator (Windows)
inline constexpr int kExitSomeFailed = 8;         // program --all: not every interface was programmed
inline constexpr int kExitUpdateAvailable = 10;   // check: a newer tool or firmware is published
inline constexpr int kExitService = 11; // the update service could not be asked or answered an error
inline constexpr int kExitUpdateFailed =
    12;                                     // update: a download, an unpacking or the tool's installer failed
inline constexpr int kExitStopped = 130;    // Ctrl-C ended the job
inline constexpr int kExitTerminated = 143; // SIGTERM ended the job (128 + its number, as shells count)

// How a programming job ended, for the exit code and the JSON document.
struct ProgramResult {
    int exitCode;
    const char* name;
};
ProgramResult ProgramResultOf(programming::ProgramFailure failure);

// The code of a run a stop ended: SIGTERM's or Ctrl-C's.
inline int StoppedExitCode(bool terminated) {
    return terminated ? kExitTerminated : kExitStopped;
}

// Key in the [Cli] section of the message naming why a port did not open; nullptr when there is nothing
// to add to the job's own message.
const char* PortProblemKey(platform::PortOpenProblem problem);

} // namespace cli
