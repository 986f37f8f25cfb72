/*
 * Walks the requests recorded from one job in the order the device saw them and adds up the
 * longest waits each may cost. Order matters: a 0x2407 request is charged by the kind in the mode
 * answer that the latest 0x2114 before it received.
 */
#include "time_bound.h"

#include "comm/com_comm.h"
#include "programming/programming_context.h"

#include <algorithm>

std::uint32_t AllowedJobTimeMs(const devsim::DeviceRecord& record, const devsim::DeviceScript& script) {
    std::uint32_t allowed = 0;
    std::size_t modeQueries = 0;
    std::uint8_t switchKind = 0;
    for (const devsim::RequestFrame& request : record.requests) {
        switch (request.Command()) {
        case 0x2114: {
            // Queries past the end of the script count as given its last answer again: with two
            // answers, the third query takes index min(2, 1) = 1. The script must hold at least
            // one.
            const std::size_t index = std::min(modeQueries, script.modeAnswers.size() - 1);
            const auto& answer = script.modeAnswers[index];
            switchKind = answer.size() >= 2 ? answer[1] : 0;
            ++modeQueries;
            allowed += comm::kAnswerWaitMs;
            break;
        }
        case 0x2502:
            allowed += comm::kUnlockWaitMs + comm::kAnswerWaitMs;
            break;
        case 0x2407:
            // Only kind 2 awaits an answer; kind 1 resets the port.
            allowed += programming::kSwitchPauseMs;
            if (switchKind == 1)
                allowed += comm::kResetWaitMs;
            if (switchKind == 2)
                allowed += comm::kAnswerWaitMs;
            break;
        default:
            allowed += comm::kAnswerWaitMs;
            break;
        }
    }
    if (record.hungUp) {
        allowed += static_cast<std::uint32_t>(programming::kBlockResends) * comm::kAnswerWaitMs;
        allowed += static_cast<std::uint32_t>(1 + comm::kOpenAttempts) * comm::kResetWaitMs +
                   programming::kSwitchPauseMs;
    }
    return allowed;
}
