/*
 * Pins down the bytes that the protocol helpers produce and accept, with no port, clock or device
 * involved. Payload builders and the framing around a payload are tested separately, so a failure
 * shows which of the two layers changed. The other tests cover the reading side: whether an answer
 * belongs to a command, whether it reports success, and which way a frame travels. The tests share
 * no state, and each walks a table of cases.
 */
#include "comm/protocol.h"

#include "byte_join.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace protocol;

// The expected bytes are written out by hand, as the device reads them, never built with the header under
// test: a mistake shared by builder and expectation would pass unseen.
TEST(Protocol, RequestPayloadsAreByteExact) {
    // Four different key bytes make a swapped or repeated byte show up in the comparison.
    const std::uint8_t key[4] = {0xA1, 0xB2, 0xC3, 0xD4};
    // A full block is 4096 bytes, so its length field is 10 00. The last block of the 983040-byte
    // image starts at 0x000EF000, and 0xEF000 + 0x1000 = 0xF0000 = 983040.
    const Bytes fullBlock(4096, 0x77);
    // In the file header the name length includes the terminating zero: DOWNLOAD.BIN has 12
    // characters, so the field is 00 0D, and the name A gives 00 02. The four size bytes follow
    // the zero. A data block carries a four-byte offset and then a two-byte length. The digest
    // travels as its 32 text characters, not as 16 binary bytes, and has no length field.
    const struct {
        const char* name;
        Bytes built;
        Bytes expected;
    } cases[] = {
        {"mode query", ModeQueryPayload(), {0x21, 0x14}},
        {"mode switch", ModeSwitchPayload(), {0x24, 0x07}},
        {"unlock request", UnlockRequestPayload(), {0x25, 0x02, 0x02}},
        {"unlock key", UnlockKeyPayload(key), {0x25, 0x03, 0x02, 0xA1, 0xB2, 0xC3, 0xD4}},
        {"file header of the largest image",
         FileHeaderPayload("DOWNLOAD.BIN", 983040),
         {0x24, 0x02, 0x00, 0x0D, 0x44, 0x4F, 0x57, 0x4E, 0x4C, 0x4F, 0x41,
          0x44, 0x2E, 0x42, 0x49, 0x4E, 0x00, 0x00, 0x0F, 0x00, 0x00}},
        {"file header of an empty image",
         FileHeaderPayload("DOWNLOAD.BIN", 0),
         {0x24, 0x02, 0x00, 0x0D, 0x44, 0x4F, 0x57, 0x4E, 0x4C, 0x4F, 0x41,
          0x44, 0x2E, 0x42, 0x49, 0x4E, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"file header, size bytes most significant first",
         FileHeaderPayload("A", 0x01020304),
         {0x24, 0x02, 0x00, 0x02, 0x41, 0x00, 0x01, 0x02, 0x03, 0x04}},
        {"first data block",
         DataBlockPayload(0, Bytes{0xDE, 0xAD, 0xBE}),
         {0x24, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xDE, 0xAD, 0xBE}},
        {"data block, offset bytes most significant first",
         DataBlockPayload(0x0A0B0C0D, Bytes{0x5A}),
         {0x24, 0x03, 0x0A, 0x0B, 0x0C, 0x0D, 0x00, 0x01, 0x5A}},
        {"last full data block of the largest image", DataBlockPayload(0x000EF000, fullBlock),
         Join({{0x24, 0x03, 0x00, 0x0E, 0xF0, 0x00, 0x10, 0x00}, fullBlock})},
        {"digest",
         DigestPayload("d41d8cd98f00b204e9800998ecf8427e"),
         {0x24, 0x04, 0x64, 0x34, 0x31, 0x64, 0x38, 0x63, 0x64, 0x39, 0x38, 0x66,
          0x30, 0x30, 0x62, 0x32, 0x30, 0x34, 0x65, 0x39, 0x38, 0x30, 0x30, 0x39,
          0x39, 0x38, 0x65, 0x63, 0x66, 0x38, 0x34, 0x32, 0x37, 0x65}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.built, c.expected);
    }
}

TEST(Protocol, RequestFramesAreByteExact) {
    // Zero bytes leave an XOR unchanged, so the check of these long frames comes from the few
    // bytes before them. With 299 zeros the length is 300 = 0x012C, and F0 ^ F8 ^ 01 ^ 2C = 25.
    // With 4500 zeros it is 4501 = 0x1195, and F0 ^ F8 ^ 11 ^ 95 ^ 42 = CE.
    const Bytes zeros299(299, 0x00);
    const Bytes zeros4500(4500, 0x00);
    const struct {
        const char* name;
        std::uint8_t sequence;
        Bytes payload;
        Bytes expected;
    } cases[] = {
        {"mode query", 0x01, {0x21, 0x14}, {0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x03, 0x01, 0x21, 0x14, 0x3F}},
        {"empty payload", 0x00, {}, {0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x01, 0x00, 0x09}},
        {"unlock request at the last sequence value",
         0xFF,
         {0x25, 0x02, 0x02},
         {0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x04, 0xFF, 0x25, 0x02, 0x02, 0xD6}},
        {"unlock key",
         0x7F,
         {0x25, 0x03, 0x02, 0xA1, 0xB2, 0xC3, 0xD4},
         {0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x08, 0x7F, 0x25, 0x03, 0x02, 0xA1, 0xB2, 0xC3, 0xD4, 0x5F}},
        {"length in both bytes", 0x00, zeros299,
         Join({{0x55, 0xAA, 0xF0, 0xF8, 0x01, 0x2C, 0x00}, zeros299, {0x25}})},
        {"largest payload", 0x42, zeros4500,
         Join({{0x55, 0xAA, 0xF0, 0xF8, 0x11, 0x95, 0x42}, zeros4500, {0xCE}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RequestFrame(c.sequence, c.payload), c.expected);
    }
}

// An answer repeats the command's two bytes with 0x40 added to the first, so 24 03 is answered by
// 64 03. Answers looks at those two bytes only, while Accepts also needs a third byte of 00. An
// answer cut off after two bytes therefore matches its command but is not accepted, and shorter
// input must give false for both.
TEST(Protocol, AnswersAreMatchedToTheirCommand) {
    const struct {
        const char* name;
        Bytes answer;
        Command command;
        bool answers;
        bool accepts;
    } cases[] = {
        {"mode query, ready", {0x61, 0x14, 0x00, 0x00}, kModeQuery, true, true},
        {"mode query, not ready", {0x61, 0x14, 0x01, 0x02}, kModeQuery, true, false},
        {"mode switch done", {0x64, 0x07, 0x00}, kModeSwitch, true, true},
        {"mode switch refused", {0x64, 0x07, 0x01}, kModeSwitch, true, false},
        {"file header", {0x64, 0x02, 0x00}, kFileHeader, true, true},
        {"data block", {0x64, 0x03, 0x00}, kDataBlock, true, true},
        {"digest", {0x64, 0x04, 0x00}, kDigest, true, true},
        {"unlock request", {0x65, 0x02, 0x00, 0x11, 0x22, 0x33, 0x44}, kUnlockRequest, true, true},
        {"unlock key", {0x65, 0x03, 0x00, 0x00}, kUnlockKey, true, true},
        {"another command's answer", {0x64, 0x03, 0x00}, kFileHeader, false, false},
        {"the request echoed", {0x24, 0x03, 0x00}, kDataBlock, false, false},
        {"unlock answer for the key", {0x65, 0x02, 0x00}, kUnlockKey, false, false},
        {"no status byte", {0x64, 0x04}, kDigest, true, false},
        {"one byte", {0x64}, kDigest, false, false},
        {"nothing", {}, kModeQuery, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Answers(c.answer, c.command), c.answers);
        EXPECT_EQ(Accepts(c.answer, c.command), c.accepts);
    }
}

// The code is the answer's first two bytes as one number, high byte first: the command 24 07 gives
// 0x6407. These values have to agree with what GetAnswerCode reports for a received frame.
TEST(Protocol, AnswerCodesAsTheLinkReadsThem) {
    const struct {
        Command command;
        std::uint16_t code;
    } cases[] = {
        {kModeQuery, 0x6114},  {kUnlockRequest, 0x6502}, {kUnlockKey, 0x6503}, {kModeSwitch, 0x6407},
        {kFileHeader, 0x6402}, {kDataBlock, 0x6403},     {kDigest, 0x6404},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AnswerCode(c.command), c.code) << std::hex << c.code;
}

// F0 F8 marks a request and F8 F0 an answer. The header and the check byte are not examined, so
// this is no test of a valid frame, and fewer than four bytes give None.
TEST(Protocol, DirectionIsReadFromBytesTwoAndThree) {
    const struct {
        const char* name;
        Bytes bytes;
        Direction direction;
    } cases[] = {
        {"request", {0x55, 0xAA, 0xF0, 0xF8, 0x00, 0x03, 0x01, 0x21, 0x14, 0x3F}, Direction::Request},
        {"answer",
         {0x55, 0xAA, 0xF8, 0xF0, 0x00, 0x05, 0x02, 0x61, 0x14, 0x00, 0x00, 0x7A},
         Direction::Answer},
        {"only the tag counts", {0x00, 0x00, 0xF8, 0xF0}, Direction::Answer},
        {"tag bytes alike", {0x55, 0xAA, 0xF8, 0xF8}, Direction::None},
        {"too short for a tag", {0x55, 0xAA, 0xF0}, Direction::None},
        {"one byte", {0x55}, Direction::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DirectionOf(c.bytes), c.direction);
    }
}

} // namespace
