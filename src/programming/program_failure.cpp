#include "programming/program_failure.h"

#include "comm/com_comm.h"

namespace programming {

const char* ProgramMessageKey(ProgramFailure failure) {
    switch (failure) {
    case ProgramFailure::None:
        return "Info_FirmwareUpdateSuccess";
    case ProgramFailure::ImageUnreadable:
        return "Info_OpenDownloadFileFailed";
    case ProgramFailure::ImageTooLarge:
        return "Info_DownloadFileError";
    case ProgramFailure::PortNotOpened:
        return "Info_OpenPortFailed";
    case ProgramFailure::DeviceNotUnique:
        return "Info_DeviceNotUnique";
    case ProgramFailure::ModeRefused:
        return "Info_FirmwareUpdateFailed";
    case ProgramFailure::UnlockNoAnswer:
    case ProgramFailure::BlockNotAcknowledged:
    case ProgramFailure::DigestRefused:
        return "Info_CommunicationError";
    case ProgramFailure::UnlockRefused:
        return "Info_CheckDataError";
    case ProgramFailure::HeaderRefused:
        return "Info_SendFileNameError";
    case ProgramFailure::Stopped:
        return nullptr;
    }
    return nullptr;
}

ProgramFailure UnlockFailure(int unlockResult) {
    if (unlockResult == 0)
        return ProgramFailure::None;
    return unlockResult == comm::kUnlockNoAnswer ? ProgramFailure::UnlockNoAnswer
                                                 : ProgramFailure::UnlockRefused;
}

} // namespace programming
