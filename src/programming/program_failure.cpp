/*
 * Maps link results to failure causes and causes to message keys. A step turns what the link
 * returned into a cause with UnlockFailure or ExchangeFailure; when the job ends, IsDeviceFailure
 * decides whether a lost line replaces that cause, and ProgramMessageKey picks the text.
 */
#include "programming/program_failure.h"

#include "comm/com_comm.h"

namespace programming {

const char* ProgramMessageKey(ProgramFailure failure) {
    // There is no default, so a compiler can warn about a cause without a key; the return after
    // the switch serves values outside the enum. Callers must check for nullptr, which Stopped
    // gives.
    switch (failure) {
    case ProgramFailure::None:
        return "Info_FirmwareUpdateSuccess";
    case ProgramFailure::ImageUnreadable:
        return "Info_OpenDownloadFileFailed";
    case ProgramFailure::ImageTooLarge:
    case ProgramFailure::ImageEmpty:
        return "Info_DownloadFileError";
    case ProgramFailure::PortNotOpened:
        return "Info_OpenPortFailed";
    case ProgramFailure::DeviceNotUnique:
        return "Info_DeviceNotUnique";
    case ProgramFailure::ModeRefused:
        return "Info_FirmwareUpdateFailed";
    case ProgramFailure::DeviceSilent:
        return "Info_DeviceSilent";
    case ProgramFailure::UnlockNoAnswer:
    case ProgramFailure::BlockNotAcknowledged:
        return "Info_CommunicationError";
    case ProgramFailure::UnlockRefused:
        return "Info_CheckDataError";
    case ProgramFailure::KeyRefused:
        return "Info_KeyRefused";
    case ProgramFailure::DigestRefused:
        return "Info_DigestRefused";
    case ProgramFailure::DeviceDisconnected:
        return "Info_DeviceDisconnected";
    case ProgramFailure::HeaderRefused:
        return "Info_SendFileNameError";
    case ProgramFailure::Stopped:
        return nullptr;
    }
    return nullptr;
}

ProgramFailure UnlockFailure(int unlockResult) {
    switch (unlockResult) {
    case 0:
        return ProgramFailure::None;
    case comm::kUnlockNoAnswer:
        return ProgramFailure::UnlockNoAnswer;
    case comm::kUnlockKeyRefused:
        return ProgramFailure::KeyRefused;
    // Any other non-zero result, including a code added to the link later, counts as a refused
    // unlock.
    default:
        return ProgramFailure::UnlockRefused;
    }
}

// EndJob turns a cause listed as true into DeviceDisconnected once the line is lost. PortNotOpened
// stays out, since without an open port there was no line to lose.
bool IsDeviceFailure(ProgramFailure failure) {
    switch (failure) {
    case ProgramFailure::ModeRefused:
    case ProgramFailure::DeviceSilent:
    case ProgramFailure::UnlockNoAnswer:
    case ProgramFailure::UnlockRefused:
    case ProgramFailure::KeyRefused:
    case ProgramFailure::HeaderRefused:
    case ProgramFailure::BlockNotAcknowledged:
    case ProgramFailure::DigestRefused:
    case ProgramFailure::DeviceDisconnected:
        return true;
    case ProgramFailure::None:
    case ProgramFailure::ImageUnreadable:
    case ProgramFailure::ImageTooLarge:
    case ProgramFailure::ImageEmpty:
    case ProgramFailure::PortNotOpened:
    case ProgramFailure::DeviceNotUnique:
    case ProgramFailure::Stopped:
        break;
    }
    return false;
}

// To be called only after the answer was judged unfit, as success is not recognised here:
// kNoAnswer with ModeRefused gives DeviceSilent, while a received length of 4 gives ModeRefused.
ProgramFailure ExchangeFailure(int received, ProgramFailure refused) {
    return received == comm::kNoAnswer ? ProgramFailure::DeviceSilent : refused;
}

} // namespace programming
