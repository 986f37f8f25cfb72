#pragma once

#include "comm/com.h"
#include "comm/comm_clock.h"
#include "comm/protocol.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace comm {
using protocol::kMaxAnswerPayload;
using protocol::kMaxRequestPayload;
inline constexpr int kAnswerBufferSize = 4092;
inline constexpr std::uint32_t kAnswerWaitMs = 10000;
inline constexpr std::uint32_t kByteGapMs = 100;
inline constexpr int kOpenAttempts = 3;
inline constexpr std::uint32_t kResetWaitMs = 2000;
inline constexpr std::uint32_t kUnlockWaitMs = 100;

// Result codes.
inline constexpr int kSendTooLong = -2;
inline constexpr int kNoAnswer = -10;
inline constexpr int kUnlockNoAnswer = -23;
inline constexpr int kUnlockKeyWriteFailed = -24;
inline constexpr int kUnlockRequestWriteFailed = -25;
inline constexpr int kUnlockRefused = -26;
// The device answered the key, and refused it; told apart from a malformed answer to the request.
inline constexpr int kUnlockKeyRefused = -27;
} // namespace comm

// Which port the link's device has now. The device may come back under another name after a mode switch,
// and another device may have taken its old one meanwhile.
class IDevicePorts {
public:
    virtual ~IDevicePorts() = default;
    // The port to try now; empty when the device has none at the moment.
    virtual std::string PortNow() = 0;
    // Asked once a port is open, before the first frame goes out.
    virtual bool IsDevicesPort(const std::string& port) = 0;
    // True when further attempts cannot help (the device can no longer be told apart).
    virtual bool GiveUp() const { return false; }
    // Whether a port that does not exist is worth the reset and another attempt: a device on its way back
    // from a mode switch is, a name that never was is not.
    virtual bool RetryWhenMissing() const { return true; }
};

// The device's framed request/answer protocol over one port, with its sequence counter, the unlock exchange,
// the port reset and the communication log.
class CComComm {
public:
    explicit CComComm(ICommClock* clock = nullptr);
    virtual ~CComComm();
    CComComm(const CComComm&) = delete;
    CComComm& operator=(const CComComm&) = delete;

    // The program folder, where the reset script lies.
    void SetProgramFolder(std::string folder) { m_strProgramFolder = std::move(folder); }
    void SetClock(ICommClock* clock);
    ICommClock& Clock() { return *m_pClock; }
    // The waits and pauses of this link end early once `stop` is raised (a job being stopped); the exchange
    // then counts as unanswered. nullptr: never.
    void SetStopSignal(const platform::StopSignal* stop) { m_pStop = stop; }
    bool Stopping() const { return m_pStop && m_pStop->Raised(); }
    // A pause of the protocol that a stop cuts short.
    void Pause(std::uint32_t ms) { m_pClock->Sleep(ms, m_pStop); }

    // Up to kOpenAttempts, each failure followed by the port reset; each attempt asks `ports` anew. A missing
    // port ends the attempts at once when `ports` says retrying cannot bring it.
    bool Open(IDevicePorts& ports);
    // The same on a port that does not change.
    bool Open(const std::string& portName);
    void ResetPort();
    // n + 8 when written, 0 when the write failed, -2 when the payload is too long.
    int SendFrame(const std::uint8_t* payload, int length);
    int SendFrame(std::span<const std::uint8_t> payload) {
        return SendFrame(payload.data(), SpanLength(payload));
    }
    bool FeedByte(std::uint8_t byte);
    // After FeedByte completed a frame: copies its payload, sets the answer code, returns the payload length.
    int TakeFrame(std::uint8_t* answer);
    // Payload length of the answer taken in; 0 when none came in time. The buffer holds kAnswerBufferSize.
    // With `expected`, only an answer to that command counts: any other frame (a stopped job's late answer to
    // its block, say) is dropped and logged, and the wait goes on within its limit.
    int ReceiveFrame(std::uint8_t* answer, std::optional<protocol::Command> expected = std::nullopt);
    // Payload length of the answer to this request; -10 when none came.
    int Transact(const std::uint8_t* payload, int length, std::uint8_t* answer);
    int Transact(std::span<const std::uint8_t> payload, std::uint8_t* answer) {
        return Transact(payload.data(), SpanLength(payload), answer);
    }
    int Unlock();

    std::uint8_t GetSequence() const { return m_nSequence; }
    void AdvanceSequence() { ++m_nSequence; }
    std::uint16_t GetAnswerCode() const { return m_nAnswerCode; }
    CCom& Port() { return m_com; }
    const CCom& Port() const { return m_com; }

    // Communication log: one new file per run below the current directory's "log" folder, named after the
    // time, with the tag (a port's name) when given, made unique among the folder's.
    bool CreateLog(const std::string& tag = {});
    // The same, done once the port has opened, so that a run that never reaches a device leaves no log.
    void CreateLogOnOpen(std::string tag);
    // Whether that creation failed since the last call.
    bool TakeLogFailure();
    // The file the log is written to; empty while there is none.
    const std::string& LogPath() const { return m_strLogPath; }
    void LogData(const std::uint8_t* data, std::size_t count);

private:
    // Beyond any payload the link takes, so that SendFrame refuses it rather than sending a cut one.
    static int SpanLength(std::span<const std::uint8_t> payload) {
        return static_cast<int>(std::min<std::size_t>(payload.size(), protocol::kMaxRequestPayload + 1));
    }
    void PurgePort();
    // Whether the frame FeedByte just completed answers the command.
    bool FrameAnswers(protocol::Command command) const;
    void LogDroppedFrame(protocol::Command expected);
    // Writes a whole line to the open log at once, so that a reader sees it while the job runs.
    void WriteLogLine(const std::string& line);

    CCom m_com;
    ICommClock* m_pClock;
    const platform::StopSignal* m_pStop = nullptr;
    std::string m_strProgramFolder;
    std::uint8_t m_nSequence = 0;
    std::uint16_t m_nAnswerCode = 0;

    // Receiver state, kept from one call to the next.
    std::uint16_t m_nRxPos = 0;
    std::uint8_t m_nRxCheck = 0;
    bool m_bRxRestart = true;
    std::uint16_t m_nRxRemaining = 0;
    std::uint16_t m_nRxPayloadLength = 0;
    std::array<std::uint8_t, 4097> m_rxFrame{}; // frame offsets 2 to 4098

    std::FILE* m_pLogFile = nullptr;
    bool m_bLogOnOpen = false;
    bool m_bLogFailed = false;
    std::string m_strLogTag;
    std::string m_strLogPath;
};
