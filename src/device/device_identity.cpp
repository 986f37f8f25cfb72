#include "device/device_identity.h"

#include "platform/ascii_case.h"

#include <cctype>

namespace {

constexpr const char* kVendor = "VID_0483";
constexpr const char* kProducts[] = {"PID_6666", "PID_6667", "PID_6668", "PID_6669", "PID_666A"};
constexpr const char* kPortMarkers[] = {"VELMOR Virtual COM Port", "General Virtual Port",
                                        "Nira Virtual Port"};

bool FourHexDigitsAfter(const std::string& id, const std::string& tag, std::string& out) {
    const size_t at = id.find(tag);
    if (at == std::string::npos || at + tag.size() + 4 > id.size())
        return false;
    out = id.substr(at + tag.size(), 4);
    for (char& c : out) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        c = platform::AsciiToLower(c);
    }
    return true;
}

} // namespace

bool IsInterfaceInstanceId(const std::string& upperId) {
    if (upperId.compare(0, 3, "USB") != 0 || upperId.find(kVendor) == std::string::npos)
        return false;
    for (const char* product : kProducts) {
        if (upperId.find(product) != std::string::npos)
            return true;
    }
    return false;
}

bool HasPortMarker(const std::string& friendlyName) {
    for (const char* marker : kPortMarkers) {
        if (friendlyName.find(marker) != std::string::npos)
            return true;
    }
    return false;
}

std::string PortNameOf(const std::string& friendlyName) {
    // Positions as the system's string search gives them: -1 when absent. The text starts after the "(", or
    // at the beginning when there is none.
    const size_t open = friendlyName.find('(');
    const size_t close = friendlyName.find(')');
    const long first = open == std::string::npos ? -1 : static_cast<long>(open);
    const long last = close == std::string::npos ? -1 : static_cast<long>(close);
    const long count = last - first - 1;
    if (count <= 0)
        return "";
    return friendlyName.substr(static_cast<size_t>(first + 1), static_cast<size_t>(count));
}

bool ParseUsbIds(const std::string& hardwareId, std::string& vendor, std::string& product) {
    const std::string upper = platform::AsciiUpper(hardwareId);
    return FourHexDigitsAfter(upper, "VID_", vendor) && FourHexDigitsAfter(upper, "PID_", product);
}
