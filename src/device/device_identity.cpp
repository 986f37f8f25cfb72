/*
 * Recognises the interface by fixed text in an identifier or a friendly name, and extracts the USB
 * numbers from an identifier. The tags are upper case: IsInterfaceInstanceId relies on its caller
 * for that, while ParseUsbIds converts its own copy.
 */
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
    // Without the length test substr would return fewer than four characters for an identifier
    // that ends in "VID_04".
    if (at == std::string::npos || at + tag.size() + 4 > id.size())
        return false;
    out = id.substr(at + tag.size(), 4);
    for (char& c : out) {
        // isxdigit is undefined for negative values, which a plain char may hold.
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

bool ParseUsbIds(const std::string& hardwareId, std::string& vendor, std::string& product) {
    const std::string upper = platform::AsciiUpper(hardwareId);
    // The product is looked up only once the vendor was read, so a bad vendor leaves `product`
    // untouched.
    return FourHexDigitsAfter(upper, "VID_", vendor) && FourHexDigitsAfter(upper, "PID_", product);
}
