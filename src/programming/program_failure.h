#pragma once

namespace programming {

// What ended a programming job. The steps say what failed; which text the user sees for it is decided in
// one table (ProgramMessageKey).
enum class ProgramFailure {
    None, // the image went through
    ImageUnreadable,
    ImageTooLarge,
    PortNotOpened,
    DeviceNotUnique, // another present interface carries the device's identifier: it cannot be followed
    ModeRefused,     // the mode query or the switch was not answered as it must be
    UnlockNoAnswer,
    UnlockRefused,
    HeaderRefused,
    BlockNotAcknowledged,
    DigestRefused,
    Stopped, // the user ended the tool meanwhile; nothing is said
};
// Keep it the last cause: the table's test walks every cause up to it.
inline constexpr ProgramFailure kLastProgramFailure = ProgramFailure::Stopped;

inline constexpr const char* kProgramSection = "ProgramInfo";

// Key in kProgramSection of the message that closes a job ended by this cause (None: the success); nullptr
// when nothing is shown.
const char* ProgramMessageKey(ProgramFailure failure);

// The cause behind a result of the link's unlock exchange.
ProgramFailure UnlockFailure(int unlockResult);

// For the steps that answer true or false and name the cause beside it.
inline bool Fail(ProgramFailure& out, ProgramFailure cause) {
    out = cause;
    return false;
}

} // namespace programming
