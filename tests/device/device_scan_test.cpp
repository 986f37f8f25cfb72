/*
 * Checks the decisions ScanDeviceList takes on device lists built in memory, so neither hardware
 * nor a mocked system is needed. Two small builders make the common kinds of device, and a row
 * that needs an unusual mix of values spells its DeviceInfo out. The table function scans each row
 * afresh and compares the returned values as well as the hardware identifier, which goes in and
 * out by reference. Both tests run the same table, the second one while a Turkish locale object
 * exists.
 */
#include "device/device_scan.h"

#include "support/turkish_locale.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::DeviceInfo;

// The friendly text and the port name are separate arguments so that a row can make them disagree;
// the result must then follow the port name. An empty port string is a present but empty value,
// unlike the std::nullopt of a row that spells its device out.
DeviceInfo Port(const char* instanceId, const char* friendly, const char* port) {
    return {.className = "Ports",
            .instanceId = instanceId,
            .classHasDescription = true,
            .friendlyName = friendly,
            .portName = port};
}

// Has neither a friendly name nor a port, so in the table such a device can change the seen flag
// and the hardware identifier but is never the found port.
DeviceInfo Usb(const char* instanceId) {
    return {.className = "usb",
            .instanceId = instanceId,
            .classHasDescription = true,
            .friendlyName = std::nullopt,
            .portName = std::nullopt};
}

// The decisions of a discovery, from the four values per device, in the list's order.
void CheckScanTable() {
    // The rows are scanned in list order, and a found port ends the scan. In the row with COM4 and
    // COM7, for example, the first port qualifies, so the identifier stays at PID_6667 and the
    // second device's PID_6668 is not taken. An identifier that is taken gets upper-cased and
    // loses its last part: "usb\vid_0483&pid_6667\1" becomes "USB\VID_0483&PID_6667".
    const struct {
        const char* what;
        std::vector<DeviceInfo> devices;
        int found;
        const char* port;
        int seen;
        const char* hardwareId; // "keep" when the earlier value stays
    } cases[] = {
        {"another vendor's port counts by its name",
         {Port("USB\\VID_1A86&PID_7523\\1", "General Virtual Port (COM12)", "COM12")},
         1,
         "COM12",
         0,
         "keep"},
        {"interface without a port",
         {Usb("USB\\VID_0483&PID_666A\\5&1A2B")},
         0,
         "",
         1,
         "USB\\VID_0483&PID_666A"},
        {"lower-case identifier", {Usb("usb\\vid_0483&pid_6667\\1")}, 0, "", 1, "USB\\VID_0483&PID_6667"},
        {"identifier without a backslash", {Usb("USBVID_0483&PID_6666")}, 0, "", 1, ""},
        {"lower-case marker",
         {Port("USB\\VID_1A86&PID_7523\\1", "general virtual port (COM3)", "COM3")},
         0,
         "",
         0,
         "keep"},
        {"first qualifying port wins",
         {Port("USB\\VID_0483&PID_6667\\A", "Nira Virtual Port (COM4)", "COM4"),
          Port("USB\\VID_0483&PID_6668\\B", "VELMOR Virtual COM Port (COM7)", "COM7")},
         1,
         "COM4",
         1,
         "USB\\VID_0483&PID_6667"},
        {"the interface's port under the system's class-compliant driver counts by its identity",
         {Port("USB\\VID_1A86&PID_7523\\1", "USB Serial Device (COM3)", "COM3"),
          Port("USB\\VID_0483&PID_6669&MI_00\\7&2A1B&0&0000", "USB Serial Device (COM5)", "COM5")},
         1,
         "COM5",
         1,
         "USB\\VID_0483&PID_6669&MI_00"},
        {"class PORTS is not Ports",
         {{.className = "PORTS",
           .instanceId = "X\\1",
           .classHasDescription = true,
           .friendlyName = "Nira Virtual Port (COM4)",
           .portName = "COM4"}},
         0,
         "",
         0,
         "keep"},
        {"no class name: the device is skipped whole",
         {{.className = std::nullopt,
           .instanceId = "USB\\VID_0483&PID_6666\\1",
           .classHasDescription = false,
           .friendlyName = "Nira Virtual Port (COM4)",
           .portName = "COM4"}},
         0,
         "",
         0,
         "keep"},
        {"no class description",
         {{.className = "Ports",
           .instanceId = "USB\\VID_0483&PID_6666\\1",
           .classHasDescription = false,
           .friendlyName = "Nira Virtual Port (COM4)",
           .portName = "COM4"}},
         0,
         "",
         1,
         "USB\\VID_0483&PID_6666"},
        {"no friendly name",
         {{.className = "Ports",
           .instanceId = "X\\1",
           .classHasDescription = true,
           .friendlyName = std::nullopt,
           .portName = std::nullopt}},
         0,
         "",
         0,
         "keep"},
        {"no instance identifier, still a port",
         {{.className = "Ports",
           .instanceId = std::nullopt,
           .classHasDescription = true,
           .friendlyName = "General Virtual Port (COM9)",
           .portName = "COM9"}},
         1,
         "COM9",
         0,
         "keep"},
        {"marker without parentheses: the system's port name",
         {Port("X\\1", "Nira Virtual Port", "COM1")},
         1,
         "COM1",
         0,
         "keep"},
        {"a device's own text never names the port",
         {Port("X\\1", "VELMOR Virtual COM Port (/dev/ttyS0) (x", "/dev/ttyACM0")},
         1,
         "/dev/ttyACM0",
         0,
         "keep"},
        {"a port the system gives no name is passed over",
         {Port("X\\1", "Nira Virtual Port (COM4)", ""),
          {.className = "Ports",
           .instanceId = "X\\2",
           .classHasDescription = true,
           .friendlyName = "Nira Virtual Port (COM5)",
           .portName = std::nullopt},
          Port("X\\3", "General Virtual Port (COM6)", "COM6")},
         1,
         "COM6",
         0,
         "keep"},
        {"devices after the winner are not examined",
         {Port("X\\1", "Nira Virtual Port (COM4)", "COM4"), Usb("USB\\VID_0483&PID_6666\\1")},
         1,
         "COM4",
         0,
         "keep"},
        {"later interface replaces the identifier",
         {Usb("USB\\VID_0483&PID_6666\\1"), Usb("USB\\VID_0483&PID_6669\\2"),
          Usb("USB\\VID_0484&PID_6669\\3")},
         0,
         "",
         1,
         "USB\\VID_0483&PID_6669"},
        {"bus prefix not first", {Usb("XUSB\\VID_0483&PID_6666\\1")}, 0, "", 0, "keep"},
    };
    for (const auto& c : cases) {
        // Starts non-empty so that a value left alone can be told from one that was cleared: the
        // identifier without a backslash must end as "", while a "keep" row must still read
        // "EARLIER".
        std::string hardwareId = "EARLIER";
        const DeviceScanResult result = ScanDeviceList(c.devices, hardwareId);
        EXPECT_EQ(result.found, c.found) << c.what;
        EXPECT_EQ(result.port, c.port) << c.what;
        EXPECT_EQ(result.deviceSeen, c.seen) << c.what;
        // The marker is turned into a std::string first, because comparing two char pointers would
        // compare addresses rather than text.
        EXPECT_EQ(hardwareId, std::string(c.hardwareId) == "keep" ? "EARLIER" : c.hardwareId) << c.what;
    }
}

TEST(ScanDeviceListTest, Cases) {
    CheckScanTable();
}

// The application runs under the user's locale; a Turkish one must not turn "vid" into something else.
TEST(ScanDeviceListTest, SameDecisionsUnderATurkishLocale) {
    // Lives until the end of the test, so the whole table runs while it exists. The lower-case
    // identifier is the telling row: its "vid" and "pid" must still match after upper-casing.
    TurkishLocale turkish;
    FWTOOL_REQUIRE_TURKISH_LOCALE(turkish);
    CheckScanTable();
}

} // namespace
