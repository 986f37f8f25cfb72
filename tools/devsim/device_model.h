#pragma once

#include "device_record.h"
#include "device_script.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace devsim {

// What the device sends back for one request.
struct Reply {
    bool send = false;
    std::vector<std::uint8_t> payload;
    bool corruptCheck = false;
    int delayMs = 0;
    bool hangUp = false;
    bool stopReading = false; // after this reply
    bool chatter = false;
    bool reconnect = false; // a mode switch with a port reset: the device comes back as a new port
};

// The device's side of the protocol without any I/O: takes each request frame, keeps the record and decides
// the answer, faults included. The link layer feeds it, whatever carries the bytes.
class DeviceModel {
public:
    explicit DeviceModel(DeviceScript script);

    Reply Handle(RequestFrame request);
    const DeviceRecord& Record() const { return m_record; }
    const DeviceScript& Script() const { return m_script; }

private:
    std::vector<std::uint8_t> Answer(const RequestFrame& request);
    const Fault* FaultFor(const RequestFrame& request, int commandTry, int blockTry) const;

    DeviceScript m_script;
    DeviceRecord m_record;
    std::size_t m_modeQueries = 0;
    std::uint8_t m_switchKind = 0;
    bool m_keyHandedOut = false;
    std::map<std::pair<std::uint16_t, long>, int> m_tries;
};

// Lower-case hexadecimal MD5 of the bytes.
std::string Md5Hex(const std::vector<std::uint8_t>& bytes);

} // namespace devsim
