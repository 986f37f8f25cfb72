#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devsim {

// The line settings of the port as the device's side of the link saw them.
struct LineView {
    bool known = false;
    std::uint32_t baudRate = 0;
    int dataBits = 0;
    bool parity = false;
    int stopBits = 0;
    bool raw = false; // no echo, no canonical input, no signals, no translation of line ends or XON/XOFF
};

struct RequestFrame {
    std::uint8_t sequence = 0;
    std::vector<std::uint8_t> payload;
    bool checkOk = false; // the check byte matched; a frame with a wrong one is not answered
    bool answered = false;
    LineView line;

    std::uint16_t Command() const {
        return payload.size() < 2 ? 0 : static_cast<std::uint16_t>(payload[0] << 8 | payload[1]);
    }
};

// Everything the device saw during a session.
struct DeviceRecord {
    std::vector<RequestFrame> requests;
    // Bytes that did not belong to a well-formed request frame (wrong header, impossible length).
    std::size_t strayBytes = 0;
    // Requests whose sequence byte did not advance by 1 or 2 from the previous request's.
    int sequenceErrors = 0;
    // Requests whose payload did not have the layout of their command.
    int layoutErrors = 0;

    bool headerSeen = false;
    std::string fileName;
    std::uint32_t declaredSize = 0;
    std::vector<std::uint8_t> image; // reassembled by offset
    std::vector<std::uint32_t> blockOffsets;
    std::string digestText;
    bool digestMatched = false;
    // The device hung up the line (a HangUp fault); it took in nothing after that.
    bool hungUp = false;
    // The device stopped reading (a StopsReading fault); it took in nothing after that.
    bool stoppedReading = false;

    std::vector<std::uint16_t> Commands() const {
        std::vector<std::uint16_t> result;
        for (const RequestFrame& r : requests)
            result.push_back(r.Command());
        return result;
    }
    std::vector<std::uint8_t> Sequences() const {
        std::vector<std::uint8_t> result;
        for (const RequestFrame& r : requests)
            result.push_back(r.sequence);
        return result;
    }
};

} // namespace devsim
