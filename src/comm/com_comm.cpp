#include "comm/com_comm.h"

#include "platform/file_system.h"
#include "platform/path_separator.h"
#include "platform/reset_script.h"
#include "settings/program_locations.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace comm;

CComComm::CComComm(ICommClock* clock) : m_pClock(clock ? clock : &CSystemCommClock::Instance()) {}

CComComm::~CComComm() {
    if (m_pLogFile)
        std::fclose(m_pLogFile);
}

void CComComm::SetClock(ICommClock* clock) {
    m_pClock = clock ? clock : &CSystemCommClock::Instance();
}

void CComComm::PurgePort() {
    m_com.Purge();
}

namespace {

class FixedPort final : public IDevicePorts {
public:
    explicit FixedPort(std::string port) : m_port(std::move(port)) {}
    std::string PortNow() override { return m_port; }
    bool IsDevicesPort(const std::string&) override { return true; }

private:
    std::string m_port;
};

} // namespace

bool CComComm::Open(const std::string& portName) {
    FixedPort port(portName);
    return Open(port);
}

bool CComComm::Open(IDevicePorts& ports) {
    const LineSettings settings{115200, 8, 0, 0};
    bool open = false;
    for (int attempt = 0; attempt < kOpenAttempts && !open && !Stopping(); ++attempt) {
        const std::string name = ports.PortNow();
        if (ports.GiveUp())
            break;
        // Checked before anything is written: a port that opened may belong to another device by now.
        open = !name.empty() && m_com.Open(name) && m_com.SetState(settings) && ports.IsDevicesPort(name);
        if (!open && ports.GiveUp())
            break;
        if (!open && !ports.RetryWhenMissing() &&
            (name.empty() || m_com.OpenProblem() == platform::PortOpenProblem::Missing))
            break;
        if (!open)
            ResetPort();
    }
    if (!open) {
        m_com.Close();
        return false;
    }
    if (m_bLogOnOpen) {
        m_bLogOnOpen = false;
        m_bLogFailed = !CreateLog(m_strLogTag);
    }
    // The read and write time-outs of the serial API have no counterpart here: the line is set to return
    // at once (no minimum count, no timer), and writes wait until done.
    PurgePort();
    // What was waiting belongs to an earlier session of the line (a stopped job's exchange): a frame begun
    // there cannot be continued by the bytes that come now.
    m_bRxRestart = true;
    return true;
}

void CComComm::ResetPort() {
    m_com.Close();
    // The script belongs to the installation; without one there is nothing to start, only the wait.
    const std::string script =
        m_strProgramFolder + platform::NativeSeparators(platform::ResetScriptLocation());
    if (!m_strProgramFolder.empty() && platform::IsRegularFile(script))
        platform::StartResetScript(script, m_strProgramFolder);
    Pause(kResetWaitMs);
}

int CComComm::SendFrame(const std::uint8_t* payload, int length) {
    if (length > kMaxRequestPayload)
        return kSendTooLong;
    if (length < 0)
        return 0;
    const std::vector<std::uint8_t> frame =
        protocol::RequestFrame(m_nSequence, {payload, static_cast<std::size_t>(length)});
    LogData(frame.data(), frame.size());
    return static_cast<int>(m_com.Write(frame.data(), frame.size(), m_pStop));
}

bool CComComm::FeedByte(std::uint8_t b) {
    if (m_bRxRestart) {
        m_nRxPos = 0;
        m_nRxCheck = 0;
        m_bRxRestart = false;
    }
    if (m_nRxPos == 0) {
        if (b == protocol::kSync0)
            m_nRxPos = 1;
        else
            m_bRxRestart = true;
        return false;
    }
    if (m_nRxPos == 1) {
        if (b == protocol::kSync1)
            m_nRxPos = 2;
        else
            m_bRxRestart = true;
        return false;
    }
    if (m_nRxPos < 6) {
        m_rxFrame[m_nRxPos - 2] = b;
        m_nRxCheck ^= b;
        if (m_nRxPos == 2 && b != protocol::kAnswerTag0) {
            m_bRxRestart = true;
            return false;
        }
        ++m_nRxPos;
        if (m_nRxPos == 6) {
            const std::uint16_t lengthField = static_cast<std::uint16_t>((m_rxFrame[2] << 8) | m_rxFrame[3]);
            m_nRxPayloadLength = static_cast<std::uint16_t>(lengthField - 1);
            if (m_nRxPayloadLength > kAnswerBufferSize)
                m_bRxRestart = true;
            else
                m_nRxRemaining = static_cast<std::uint16_t>(lengthField + 1);
        }
        return false;
    }
    if (m_nRxPos - 2 > 4096) {
        m_bRxRestart = true;
        return false;
    }
    if (m_nRxRemaining > 1) {
        m_rxFrame[m_nRxPos - 2] = b;
        m_nRxCheck ^= b;
        ++m_nRxPos;
        --m_nRxRemaining;
        return false;
    }
    m_nRxCheck ^= b;
    m_bRxRestart = true;
    return m_nRxCheck == 0;
}

bool CComComm::FrameAnswers(protocol::Command command) const {
    // An empty payload carries no code at all.
    return m_nRxPayloadLength >= 2 && protocol::Answers(std::span(m_rxFrame).subspan(5, 2), command);
}

int CComComm::TakeFrame(std::uint8_t* answer) {
    std::memcpy(answer, m_rxFrame.data() + 5, m_nRxPayloadLength);
    m_nAnswerCode = static_cast<std::uint16_t>((m_rxFrame[5] << 8) | m_rxFrame[6]);
    return m_nRxPayloadLength;
}

int CComComm::ReceiveFrame(std::uint8_t* answer, std::optional<protocol::Command> expected) {
    const std::uint32_t start = m_pClock->TickCount();
    std::uint32_t last = start;
    bool anyByte = false;
    for (;;) {
        std::uint8_t b = 0;
        if (m_com.Read(&b) == 1) {
            LogData(&b, 1);
            const bool complete = FeedByte(b);
            if (complete && (!expected || FrameAnswers(*expected)))
                return TakeFrame(answer);
            last = m_pClock->TickCount();
            // The gap rule holds within a frame; after a dropped one the answer may still be on its way.
            anyByte = !complete;
            if (complete)
                LogDroppedFrame(*expected);
            // The whole wait bounds a device that never stops sending as well as one that stays silent; a
            // stop must not wait for either.
            if (last - start >= kAnswerWaitMs || Stopping())
                return 0;
            continue;
        }
        const std::uint32_t now = m_pClock->TickCount();
        if (anyByte && now - last > kByteGapMs)
            return 0;
        if (now - start >= kAnswerWaitMs)
            return 0;
        // Sleep until the next byte instead of polling: the first limit to run out ends the wait.
        std::uint32_t wait = kAnswerWaitMs - (now - start);
        if (anyByte)
            wait = std::min(wait, kByteGapMs + 1 - (now - last));
        const platform::PortWait woke = m_pClock->WaitReadable(m_com, wait, m_pStop);
        if (woke == platform::PortWait::LineLost || woke == platform::PortWait::Stopped)
            return 0;
    }
}

int CComComm::Transact(const std::uint8_t* payload, int length, std::uint8_t* answer) {
    AdvanceSequence();
    SendFrame(payload, length);
    std::optional<protocol::Command> command;
    if (length >= 2)
        command = protocol::Command{payload[0], payload[1]};
    const int received = ReceiveFrame(answer, command);
    if (received > 0) {
        AdvanceSequence();
        return received;
    }
    return kNoAnswer;
}

int CComComm::Unlock() {
    std::array<std::uint8_t, kAnswerBufferSize> answer{};
    PurgePort();

    AdvanceSequence();
    const int sentRequest = SendFrame(protocol::UnlockRequestPayload());
    Pause(kUnlockWaitMs);
    if (sentRequest <= 0)
        return kUnlockRequestWriteFailed;

    const int received = ReceiveFrame(answer.data(), protocol::kUnlockRequest);
    if (received == 0)
        return kUnlockNoAnswer;
    // The code is the request's: ReceiveFrame took no other answer.
    if (received != static_cast<int>(protocol::kUnlockAnswerLength))
        return kUnlockRefused;

    AdvanceSequence();
    AdvanceSequence();
    const auto key = std::span(answer).subspan<protocol::kUnlockKeyOffset, protocol::kUnlockKeyLength>();
    if (SendFrame(protocol::UnlockKeyPayload(key)) <= 0)
        return kUnlockKeyWriteFailed;

    // A missing answer leaves the buffer cleared, which reads as acceptance.
    answer.fill(0);
    ReceiveFrame(answer.data(), protocol::kUnlockKey);
    if (answer[protocol::kUnlockVerdictOffset] != protocol::kUnlockAccepted)
        return kUnlockKeyRefused;
    AdvanceSequence();
    return 0;
}
