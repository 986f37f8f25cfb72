#pragma once

// The device's wire protocol: frame layout, commands, answers and the payloads the host sends. Every byte
// value of the protocol is written here and nowhere else in the tool.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace protocol {

// Frame start and direction tag: a request is 55 AA F0 F8, an answer 55 AA F8 F0.
inline constexpr std::uint8_t kSync0 = 0x55;
inline constexpr std::uint8_t kSync1 = 0xAA;
inline constexpr std::uint8_t kRequestTag0 = 0xF0;
inline constexpr std::uint8_t kRequestTag1 = 0xF8;
inline constexpr std::uint8_t kAnswerTag0 = 0xF8;
inline constexpr std::uint8_t kAnswerTag1 = 0xF0;
// Sync, tag, length field and sequence byte before the payload; the check byte after it.
inline constexpr std::size_t kRequestHead = 7;
inline constexpr std::size_t kRequestOverhead = kRequestHead + 1;

inline constexpr int kMaxRequestPayload = 4500;
inline constexpr int kMaxAnswerPayload = 4091;

// A command is the first two payload bytes of a request; its answer begins with the first byte plus 0x40
// and the second byte repeated.
struct Command {
    std::uint8_t group;
    std::uint8_t code;
};
inline constexpr Command kModeQuery{0x21, 0x14};
inline constexpr Command kUnlockRequest{0x25, 0x02};
inline constexpr Command kUnlockKey{0x25, 0x03};
inline constexpr Command kModeSwitch{0x24, 0x07};
inline constexpr Command kFileHeader{0x24, 0x02};
inline constexpr Command kDataBlock{0x24, 0x03};
inline constexpr Command kDigest{0x24, 0x04};

inline constexpr std::uint8_t kAnswerBit = 0x40;

// The answer code of a command's answer, as the link reads it: first byte in the high half.
constexpr std::uint16_t AnswerCode(Command command) {
    return static_cast<std::uint16_t>((command.group + kAnswerBit) << 8 | command.code);
}

// Answers to the mode query and to the 24 commands carry a status byte after the code; 0 is success.
inline constexpr std::size_t kStatusOffset = 2;
inline constexpr std::uint8_t kStatusOk = 0x00;

// Mode query answer: after the status, how the device leaves its current mode.
inline constexpr std::size_t kSwitchKindOffset = 3;
inline constexpr std::uint8_t kSwitchReconnects = 1; // the port goes away and comes back
inline constexpr std::uint8_t kSwitchAnswers = 2;    // the switch request is answered
inline constexpr std::size_t kModeSwitchAnswerLength = 3;

// Unlock: the answer to the request is exactly 65 02 x k0 k1 k2 k3; the key goes back unchanged, and the
// fourth byte of the answer to the key is the verdict.
inline constexpr std::size_t kUnlockAnswerLength = 7;
inline constexpr std::size_t kUnlockKeyOffset = 3;
inline constexpr std::size_t kUnlockKeyLength = 4;
inline constexpr std::size_t kUnlockVerdictOffset = 3;
inline constexpr std::uint8_t kUnlockAccepted = 0x00;

inline constexpr std::size_t kDigestTextLength = 32;

// True when the answer payload begins with the command's answer code.
bool Answers(std::span<const std::uint8_t> answer, Command command);
// True when it also carries the success status.
bool Accepts(std::span<const std::uint8_t> answer, Command command);

enum class Direction { None, Request, Answer };
// What the tag of a chunk of frame bytes says; a chunk too short to hold it has none.
Direction DirectionOf(std::span<const std::uint8_t> bytes);

// A whole request frame around a payload, with the sequence value and the check byte.
std::vector<std::uint8_t> RequestFrame(std::uint8_t sequence, std::span<const std::uint8_t> payload);

// Request payloads.
std::vector<std::uint8_t> ModeQueryPayload();
std::vector<std::uint8_t> ModeSwitchPayload();
std::vector<std::uint8_t> UnlockRequestPayload();
std::vector<std::uint8_t> UnlockKeyPayload(std::span<const std::uint8_t, kUnlockKeyLength> key);
std::vector<std::uint8_t> FileHeaderPayload(std::string_view name, std::uint32_t size);
std::vector<std::uint8_t> DataBlockPayload(std::uint32_t offset, std::span<const std::uint8_t> data);
std::vector<std::uint8_t> DigestPayload(std::string_view digestText);

} // namespace protocol
