/*
 * Builds the host's requests and classifies bytes by their leading codes, keeping no state between
 * calls. A payload function takes the two command bytes from Begin and appends its fields;
 * RequestFrame then wraps the finished payload for the wire. Answers and Accepts expect an
 * answer's payload without its frame, whereas DirectionOf expects bytes from the start of a frame.
 */
#include "comm/protocol.h"

namespace protocol {

namespace {

// The byte after the command in the unlock request and key; the device expects it as is.
constexpr std::uint8_t kUnlockSelector = 0x02;
// The byte after the command in the file header, before the name's length.
constexpr std::uint8_t kFileHeaderFlags = 0x00;

std::vector<std::uint8_t> Begin(Command command, std::size_t reserve = 0) {
    std::vector<std::uint8_t> payload;
    payload.reserve(2 + reserve);
    payload.push_back(command.group);
    payload.push_back(command.code);
    return payload;
}

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    // Highest byte first, each cast dropping the bits above it: 0x1234 in 2 bytes is shifted by 8,
    // then by 0, and goes out as 12 34.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

} // namespace

bool Answers(std::span<const std::uint8_t> answer, Command command) {
    // The size test must come first, as it guards both reads. For the mode query 21 14 the answer
    // has to begin with 61 14.
    return answer.size() >= 2 && answer[0] == static_cast<std::uint8_t>(command.group + kAnswerBit) &&
           answer[1] == command.code;
}

bool Accepts(std::span<const std::uint8_t> answer, Command command) {
    // An answer that ends before its status byte is not accepted. The unlock verdict lies one byte
    // further on, so this test does not read it.
    return Answers(answer, command) && answer.size() > kStatusOffset && answer[kStatusOffset] == kStatusOk;
}

Direction DirectionOf(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4)
        return Direction::None;
    // The sync bytes are not compared, so a chunk that starts in mid-frame is judged by whatever
    // stands at offsets 2 and 3.
    if (bytes[2] == kRequestTag0 && bytes[3] == kRequestTag1)
        return Direction::Request;
    if (bytes[2] == kAnswerTag0 && bytes[3] == kAnswerTag1)
        return Direction::Answer;
    return Direction::None;
}

std::vector<std::uint8_t> RequestFrame(std::uint8_t sequence, std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> frame;
    frame.reserve(payload.size() + kRequestOverhead);
    frame.push_back(kSync0);
    frame.push_back(kSync1);
    frame.push_back(kRequestTag0);
    frame.push_back(kRequestTag1);
    // The length counts the sequence byte as well.
    PutBigEndian(frame, static_cast<std::uint32_t>(payload.size() + 1), 2);
    frame.push_back(sequence);
    frame.insert(frame.end(), payload.begin(), payload.end());
    std::uint8_t check = 0;
    // Starts at 2 to leave the sync bytes out of the XOR. The mode query with sequence 1 covers F0
    // F8 00 03 01 21 14, which gives 3F.
    for (std::size_t i = 2; i < frame.size(); ++i)
        check ^= frame[i];
    frame.push_back(check);
    return frame;
}

std::vector<std::uint8_t> ModeQueryPayload() {
    return Begin(kModeQuery);
}

std::vector<std::uint8_t> ModeSwitchPayload() {
    return Begin(kModeSwitch);
}

std::vector<std::uint8_t> UnlockRequestPayload() {
    std::vector<std::uint8_t> payload = Begin(kUnlockRequest, 1);
    payload.push_back(kUnlockSelector);
    return payload;
}

std::vector<std::uint8_t> UnlockKeyPayload(std::span<const std::uint8_t, kUnlockKeyLength> key) {
    std::vector<std::uint8_t> payload = Begin(kUnlockKey, 1 + key.size());
    payload.push_back(kUnlockSelector);
    payload.insert(payload.end(), key.begin(), key.end());
    return payload;
}

// The name may have at most 254 bytes, since its length and the zero share one byte. "a.bin" with
// size 0x1000 becomes 24 02 00 06, the five characters, 00, then 00 00 10 00.
std::vector<std::uint8_t> FileHeaderPayload(std::string_view name, std::uint32_t size) {
    std::vector<std::uint8_t> payload = Begin(kFileHeader, 2 + name.size() + 1 + 4);
    payload.push_back(kFileHeaderFlags);
    // The length counts the terminating zero.
    payload.push_back(static_cast<std::uint8_t>(name.size() + 1));
    payload.insert(payload.end(), name.begin(), name.end());
    payload.push_back(0x00);
    PutBigEndian(payload, size, 4);
    return payload;
}

std::vector<std::uint8_t> DataBlockPayload(std::uint32_t offset, std::span<const std::uint8_t> data) {
    // Command, offset and count take 8 bytes, so a payload of kMaxRequestPayload bytes holds 4492
    // bytes of data.
    std::vector<std::uint8_t> payload = Begin(kDataBlock, 6 + data.size());
    PutBigEndian(payload, offset, 4);
    PutBigEndian(payload, static_cast<std::uint32_t>(data.size()), 2);
    payload.insert(payload.end(), data.begin(), data.end());
    return payload;
}

std::vector<std::uint8_t> DigestPayload(std::string_view digestText) {
    std::vector<std::uint8_t> payload = Begin(kDigest, digestText.size());
    payload.insert(payload.end(), digestText.begin(), digestText.end());
    return payload;
}

} // namespace protocol
