/*
 * Maps the outcomes of programming and of opening a port to what the command line reports. Both
 * functions are plain switches without a default, so compilers can warn when a new enumerator has
 * no case; the return after each switch covers values outside the enumeration.
 */
#include "cli/exit_codes.h"

namespace cli {

ProgramResult ProgramResultOf(programming::ProgramFailure failure) {
    using programming::ProgramFailure;
    switch (failure) {
    case ProgramFailure::None:
        return {kExitOk, "success"};
    case ProgramFailure::ImageUnreadable:
        return {kExitImage, "image-unreadable"};
    case ProgramFailure::ImageTooLarge:
        return {kExitImage, "image-too-large"};
    case ProgramFailure::ImageEmpty:
        return {kExitImage, "image-empty"};
    case ProgramFailure::PortNotOpened:
        return {kExitPort, "port-not-opened"};
    case ProgramFailure::DeviceNotUnique:
        return {kExitPort, "device-not-unique"};
    case ProgramFailure::ModeRefused:
        return {kExitRefused, "mode-refused"};
    case ProgramFailure::DeviceSilent:
        return {kExitFailed, "device-silent"};
    // Silence and refusal are kept apart: an unlock without an answer exits with 1, a refused one
    // with 6.
    case ProgramFailure::UnlockNoAnswer:
        return {kExitFailed, "unlock-no-answer"};
    case ProgramFailure::UnlockRefused:
        return {kExitRefused, "unlock-refused"};
    case ProgramFailure::KeyRefused:
        return {kExitRefused, "key-refused"};
    case ProgramFailure::HeaderRefused:
        return {kExitRefused, "header-refused"};
    case ProgramFailure::BlockNotAcknowledged:
        return {kExitFailed, "block-not-acknowledged"};
    case ProgramFailure::DigestRefused:
        return {kExitRefused, "digest-refused"};
    case ProgramFailure::DeviceDisconnected:
        return {kExitFailed, "device-disconnected"};
    // The failure value does not tell which signal stopped the job, so this gives 130 throughout;
    // StoppedExitCode tells SIGTERM from Ctrl-C.
    case ProgramFailure::Stopped:
        return {kExitStopped, "stopped"};
    }
    return {kExitFailed, "failed"};
}

const char* PortProblemKey(platform::PortOpenProblem problem) {
    using platform::PortOpenProblem;
    switch (problem) {
    case PortOpenProblem::Missing:
        return "err_PortMissing";
    case PortOpenProblem::NoPermission:
        return "err_PortDenied";
    case PortOpenProblem::InUse:
        return "err_PortBusy";
    case PortOpenProblem::NotATerminal:
        return "err_PortNotSerial";
    // Neither has a message of its own, so callers must test for nullptr before using the result
    // as a key.
    case PortOpenProblem::None:
    case PortOpenProblem::Other:
        return nullptr;
    }
    return nullptr;
}

} // namespace cli
