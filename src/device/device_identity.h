#pragma once

#include <string>

// The interface's identity on USB and on the serial-port list.

// True for an upper-cased instance identifier of the interface: bus "USB", vendor 0483 and one of the
// products 6666 to 666A.
bool IsInterfaceInstanceId(const std::string& upperId);

// The friendly name carries one of the interface's port markers (case-sensitive).
bool HasPortMarker(const std::string& friendlyName);

// The vendor and product of a hardware identifier such as "USB\VID_0483&PID_6666", four lower-case
// hexadecimal digits each. False when either is missing or not hexadecimal.
bool ParseUsbIds(const std::string& hardwareId, std::string& vendor, std::string& product);
