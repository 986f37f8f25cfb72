/*
 * Sends the image held in m_image to the device over m_comm: a header with the name and length,
 * then the data block by block, then the digest text in m_strImageDigest. Both members must be
 * filled before TransferImage runs. The answer buffer decides whether a step succeeded; the number
 * Transact returns is at most handed on to ExchangeFailure to name the cause.
 */
#include "comm/protocol.h"
#include "programming/programming_context.h"

#include <algorithm>
#include <array>
#include <span>

using namespace programming;

bool CProgrammingContext::TransferImage(ProgramFailure& failure) {
    failure = ProgramFailure::None;
    const std::vector<std::uint8_t>& image = m_image;
    const auto length = static_cast<std::uint32_t>(image.size());

    std::array<std::uint8_t, comm::kAnswerBufferSize> answer{};
    if (StopRequested())
        return Fail(failure, ProgramFailure::Stopped);
    const int header = m_comm.Transact(protocol::FileHeaderPayload(kImageNameOnWire, length), answer.data());
    if (!protocol::Accepts(answer, protocol::kFileHeader))
        return Fail(failure, ExchangeFailure(header, ProgramFailure::HeaderRefused));

    for (std::uint32_t sent = 0; sent < length;) {
        // An image of 10000 bytes goes out as blocks of 4096, 4096 and 1808.
        const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(kBlockSize, length - sent));
        const std::vector<std::uint8_t> block =
            protocol::DataBlockPayload(sent, std::span(image).subspan(sent, count));

        bool acknowledged = false;
        // One send and up to three resends, with a stop request honoured before each.
        for (int attempt = 0; attempt <= kBlockResends && !acknowledged; ++attempt) {
            if (StopRequested())
                return Fail(failure, ProgramFailure::Stopped);
            // Cleared so that the acknowledgement of an earlier block cannot count for this one.
            answer.fill(0);
            m_comm.Transact(block, answer.data());
            acknowledged = protocol::Accepts(answer, protocol::kDataBlock);
        }
        if (!acknowledged)
            return Fail(failure, ProgramFailure::BlockNotAcknowledged);
        // Counted once the block is acknowledged, so resends do not move the bar.
        m_nProgressCount += kProgrammingProgress.Units(count);
        sent += count;
    }

    if (StopRequested())
        return Fail(failure, ProgramFailure::Stopped);
    return VerifyImage(failure);
}

bool CProgrammingContext::VerifyImage(ProgramFailure& failure) {
    failure = ProgramFailure::None;
    std::array<std::uint8_t, comm::kAnswerBufferSize> answer{};
    const int received = m_comm.Transact(protocol::DigestPayload(m_strImageDigest), answer.data());
    if (protocol::Accepts(answer, protocol::kDigest))
        return true;
    return Fail(failure, ExchangeFailure(received, ProgramFailure::DigestRefused));
}
