/*
 * Brings the device into the state in which it can be programmed. It asks for the mode and is done
 * if the status is already OK; otherwise it unlocks the device, sends the mode switch, follows the
 * kind of switch the device announced, and asks again. The stop request is checked between the
 * steps, and a false return always comes with its cause in `failure`.
 */
#include "comm/protocol.h"
#include "programming/programming_context.h"

#include <array>

using namespace programming;

bool CProgrammingContext::PrepareDevice(ProgramFailure& failure) {
    failure = ProgramFailure::None;
    // Bytes beyond an answer's length read as 0.
    std::array<std::uint8_t, comm::kAnswerBufferSize> answer{};
    const std::vector<std::uint8_t> modeQuery = protocol::ModeQueryPayload();
    if (StopRequested())
        return Fail(failure, ProgramFailure::Stopped);
    const int first = m_comm.Transact(modeQuery, answer.data());
    // Only an answer is required here: a status other than OK is no failure yet but the reason for
    // the switch below.
    if (!protocol::Answers(answer, protocol::kModeQuery))
        return Fail(failure, ExchangeFailure(first, ProgramFailure::ModeRefused));
    // Both bytes are taken out now because the buffer is cleared and reused after the switch.
    const std::uint8_t status = answer[protocol::kStatusOffset];
    const std::uint8_t switchKind = answer[protocol::kSwitchKindOffset];
    if (status == protocol::kStatusOk)
        return true;
    if (StopRequested())
        return Fail(failure, ProgramFailure::Stopped);

    const ProgramFailure unlock = UnlockFailure(m_comm.Unlock());
    if (unlock != ProgramFailure::None)
        return Fail(failure, unlock);
    if (StopRequested())
        return Fail(failure, ProgramFailure::Stopped);

    // No answer is awaited here; with kind 2 it is taken below without moving the counter again.
    m_comm.AdvanceSequence();
    m_comm.SendFrame(protocol::ModeSwitchPayload());

    if (switchKind == protocol::kSwitchReconnects) {
        // The device comes back, possibly under another name.
        m_comm.ResetPort();
        if (StopRequested())
            return Fail(failure, ProgramFailure::Stopped);
        if (const ProgramFailure open = OpenDevicePort(); open != ProgramFailure::None)
            return Fail(failure, open);
    } else if (switchKind == protocol::kSwitchAnswers) {
        // Cleared so that bytes left from the mode query cannot pass for the switch's answer.
        answer.fill(0);
        const int length = m_comm.ReceiveFrame(answer.data(), protocol::kModeSwitch);
        if (length == 0)
            return Fail(failure, ProgramFailure::DeviceSilent);
        // Length 0 was silence; any other wrong length counts as a refusal, even if the content
        // would be accepted.
        if (length != static_cast<int>(protocol::kModeSwitchAnswerLength) ||
            !protocol::Accepts(answer, protocol::kModeSwitch))
            return Fail(failure, ProgramFailure::ModeRefused);
    }

    // A switch kind that is neither of the two comes straight here, and the second query decides.
    m_comm.Pause(kSwitchPauseMs);
    if (StopRequested())
        return Fail(failure, ProgramFailure::Stopped);
    answer.fill(0);
    const int second = m_comm.Transact(modeQuery, answer.data());
    // This time the answer must be accepted, as no further switch is tried.
    if (protocol::Accepts(answer, protocol::kModeQuery))
        return true;
    return Fail(failure, ExchangeFailure(second, ProgramFailure::ModeRefused));
}
