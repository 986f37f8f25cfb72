#pragma once

namespace programming {

// What ended a programming job. The steps say what failed; which text the user sees for it is decided in
// one table (ProgramMessageKey).
enum class ProgramFailure {
    None, // the image went through
    ImageUnreadable,
    ImageTooLarge,
    ImageEmpty, // nothing to write: a header and a digest of nothing would be "programmed"
    PortNotOpened,
    DeviceNotUnique, // another present interface carries the device's identifier: it cannot be followed
    ModeRefused,     // the device answered the mode query or the switch, but not ready
    DeviceSilent,    // a request the device has to answer got no answer at all
    UnlockNoAnswer,
    UnlockRefused, // the answer to the unlock request was not one
    KeyRefused,    // the device refused the unlock key
    HeaderRefused,
    BlockNotAcknowledged,
    DigestRefused,
    DeviceDisconnected, // the line went away while the device was being talked to
    Stopped,            // the user ended the tool meanwhile; nothing is said
};
// Keep it the last cause: the table's test walks every cause up to it.
inline constexpr ProgramFailure kLastProgramFailure = ProgramFailure::Stopped;

inline constexpr const char* kProgramSection = "ProgramInfo";

// Key in kProgramSection of the message that closes a job ended by this cause (None: the success); nullptr
// when nothing is shown.
const char* ProgramMessageKey(ProgramFailure failure);

// The cause behind a result of the link's unlock exchange.
ProgramFailure UnlockFailure(int unlockResult);

// Whether the cause is a failure of the device itself, met while its port was open (not of the image, the
// port or the user).
bool IsDeviceFailure(ProgramFailure failure);

// The cause of an exchange that went wrong: no answer at all (`received` is the link's -10) makes the device
// silent, any other answer is the step's own refusal.
ProgramFailure ExchangeFailure(int received, ProgramFailure refused);

// For the steps that answer true or false and name the cause beside it.
inline bool Fail(ProgramFailure& out, ProgramFailure cause) {
    out = cause;
    return false;
}

} // namespace programming
