#include "programming/programming_context.h"

#include <array>
#include <cstring>

using namespace programming;

namespace {

void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

bool Begins(const std::array<std::uint8_t, comm::kAnswerBufferSize>& answer, std::uint8_t a, std::uint8_t b,
            std::uint8_t c) {
    return answer[0] == a && answer[1] == b && answer[2] == c;
}

} // namespace

bool CProgrammingContext::TransferImage() {
    const std::vector<std::uint8_t>& image = m_image;
    const auto length = static_cast<std::uint32_t>(image.size());

    std::array<std::uint8_t, comm::kAnswerBufferSize> answer{};
    const std::size_t nameLength = std::strlen(kImageNameOnWire);
    std::vector<std::uint8_t> header(4 + nameLength + 1);
    header[0] = 0x24;
    header[1] = 0x02;
    header[2] = 0x00;
    header[3] = static_cast<std::uint8_t>(nameLength + 1);
    std::memcpy(header.data() + 4, kImageNameOnWire, nameLength);
    header[4 + nameLength] = 0x00;
    PutBe32(header, length);
    if (StopRequested())
        return false;
    m_comm.Transact(header.data(), static_cast<int>(header.size()), answer.data());
    if (!Begins(answer, 0x64, 0x02, 0x00)) {
        Report("Info_SendFileNameError");
        return false;
    }

    std::vector<std::uint8_t> block;
    for (std::uint32_t sent = 0; sent < length;) {
        const auto count = static_cast<std::uint16_t>(std::min<std::size_t>(kBlockSize, length - sent));
        block.resize(8 + count);
        block[0] = 0x24;
        block[1] = 0x03;
        for (int i = 0; i < 4; ++i)
            block[2 + i] = static_cast<std::uint8_t>(sent >> (24 - 8 * i));
        block[6] = static_cast<std::uint8_t>(count >> 8);
        block[7] = static_cast<std::uint8_t>(count);
        std::memcpy(block.data() + 8, image.data() + sent, count);

        bool acknowledged = false;
        for (int attempt = 0; attempt <= kBlockResends && !acknowledged; ++attempt) {
            if (StopRequested())
                return false;
            answer.fill(0);
            m_comm.Transact(block.data(), static_cast<int>(block.size()), answer.data());
            acknowledged = Begins(answer, 0x64, 0x03, 0x00);
        }
        if (!acknowledged) {
            Report("Info_CommunicationError");
            return false;
        }
        m_nProgressCount += count;
        sent += count;
    }

    if (StopRequested())
        return false;
    return VerifyImage(image);
}

bool CProgrammingContext::VerifyImage(const std::vector<std::uint8_t>& image) {
    const std::string digest = ComputeDigestText(image.data(), image.size());
    std::vector<std::uint8_t> payload(2 + digest.size());
    payload[0] = 0x24;
    payload[1] = 0x04;
    std::memcpy(payload.data() + 2, digest.data(), digest.size());
    std::array<std::uint8_t, comm::kAnswerBufferSize> answer{};
    m_comm.Transact(payload.data(), static_cast<int>(payload.size()), answer.data());
    if (Begins(answer, 0x64, 0x04, 0x00))
        return true;
    Report("Info_CommunicationError");
    return false;
}
