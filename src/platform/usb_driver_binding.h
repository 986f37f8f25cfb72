#pragma once

#include <string>

namespace platform {

// Lets the kernel's USB serial-port driver (cdc_acm) take devices with this vendor and product, given as four
// hexadecimal digits each. True when the kernel accepted the identifiers.
bool BindSerialDriverToUsbId(const std::string& vendor, const std::string& product);

} // namespace platform
