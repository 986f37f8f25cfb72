#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace devsim {

// What the simulated device does to one request instead of answering it normally.
enum class FaultAction {
    NoAnswer,     // stays silent
    WrongStatus,  // status byte 1 (for the unlock key: verdict 1, the key refused)
    ShortAnswer,  // the answer's last payload byte left out
    LongAnswer,   // one payload byte more than the answer has
    CorruptCheck, // the answer's check byte inverted
    Delay,        // the answer comes delayMs late
    HangUp,       // no answer: the device is unplugged, and the host's side of the line sees a hang-up
    StopsReading, // answers, then takes no more bytes (a wedged firmware): the line toward it fills up
    Chatters,     // no answer: bytes without end, none of them part of a frame
};

// A fault applies to the tries firstTry .. firstTry + tries - 1 (counted from 1) of one command; for data
// blocks, of one block (offset / 4096) when block is not -1.
struct Fault {
    std::uint16_t command = 0; // first two payload bytes, e.g. 0x2403 for a data block
    FaultAction action = FaultAction::NoAnswer;
    int firstTry = 1;
    int tries = 1;
    int block = -1;
    int delayMs = 0;
};

// How the device behaves during one session.
struct DeviceScript {
    // Bytes of the mode-query answer after 61 14 (status S, switch kind M, ...), one entry per query; the
    // last entry answers every later query.
    std::vector<std::vector<std::uint8_t>> modeAnswers{{0x00, 0x00}};
    // Status of the answer 64 07 to the mode switch, sent only while the last mode answer asked for kind 2.
    std::uint8_t switchStatus = 0;
    // Key bytes handed out in the answer to the unlock request.
    std::array<std::uint8_t, 4> unlockKey{0x3C, 0xA5, 0x5A, 0xC3};
    // After this many request frames the device answers nothing more (0: never falls silent).
    int silenceAfter = 0;
    std::vector<Fault> faults;
    // When not 0, the time each frame needs on a wire of this baud rate (10 bits a byte) is waited out.
    std::uint32_t paceBaud = 0;
};

} // namespace devsim
