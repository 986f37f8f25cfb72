#include "programming/programming_context.h"

#include <array>

using namespace programming;

namespace {
const std::uint8_t kModeQuery[] = {0x21, 0x14};
const std::uint8_t kModeSwitch[] = {0x24, 0x07};
} // namespace

bool CProgrammingContext::PrepareDevice() {
    // Bytes beyond an answer's length read as 0.
    std::array<std::uint8_t, comm::kAnswerBufferSize> answer{};
    if (StopRequested())
        return false;
    m_comm.Transact(kModeQuery, sizeof kModeQuery, answer.data());
    if (answer[0] != 0x61 || answer[1] != 0x14) {
        Report("Info_FirmwareUpdateFailed");
        return false;
    }
    const std::uint8_t status = answer[2];
    const std::uint8_t switchKind = answer[3];
    if (status == 0)
        return true;
    if (StopRequested())
        return false;

    const int unlock = m_comm.Unlock();
    if (unlock != 0) {
        ReportUnlockFailure(unlock);
        return false;
    }
    if (StopRequested())
        return false;

    // No answer is awaited here; with kind 2 it is taken below without moving the counter again.
    m_comm.AdvanceSequence();
    m_comm.SendFrame(kModeSwitch, sizeof kModeSwitch);

    if (switchKind == 1) {
        // The device comes back as a new port; discovery may have renamed it meanwhile.
        m_comm.ResetPort();
        if (StopRequested())
            return false;
        if (!OpenDevicePort()) {
            Report("Info_OpenPortFailed");
            return false;
        }
    } else if (switchKind == 2) {
        answer.fill(0);
        const int length = m_comm.ReceiveFrame(answer.data());
        if (length != 3 || m_comm.GetAnswerCode() != 0x6407 || answer[2] != 0) {
            Report("Info_FirmwareUpdateFailed");
            return false;
        }
    }

    m_comm.Pause(kSwitchPauseMs);
    if (StopRequested())
        return false;
    answer.fill(0);
    m_comm.Transact(kModeQuery, sizeof kModeQuery, answer.data());
    if (answer[0] == 0x61 && answer[1] == 0x14 && answer[2] == 0x00)
        return true;
    Report("Info_FirmwareUpdateFailed");
    return false;
}
