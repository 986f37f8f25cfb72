#include "device/device_scan.h"
#include "device/interface_list.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::DeviceInfo;

DeviceInfo Port(const char* instanceId, const char* friendly, const char* port) {
    return {.className = "Ports",
            .instanceId = instanceId,
            .classHasDescription = true,
            .friendlyName = friendly,
            .portName = port};
}

DeviceInfo Usb(const char* instanceId, const char* product) {
    return {.className = "usb",
            .instanceId = instanceId,
            .classHasDescription = true,
            .friendlyName = product,
            .portName = std::nullopt};
}

// A bench as discovery sees it: two interfaces (one still without its driver), an adapter of another maker,
// and a port whose device gives no name.
const std::vector<DeviceInfo> kBench = {
    Usb("USB\\VID_0483&PID_6666\\SN1", "VELMOR Virtual COM Port"),
    Port("USB\\VID_0483&PID_6666\\SN1", "VELMOR Virtual COM Port (/dev/ttyACM0)", "/dev/ttyACM0"),
    Usb("USB\\VID_0483&PID_666A\\SN2", "VELMOR Virtual COM Port"),
    Usb("USB\\VID_1A86&PID_7523\\1-4", "USB Serial"),
    Port("USB\\VID_1A86&PID_7523\\1-4", "USB Serial (/dev/ttyUSB0)", "/dev/ttyUSB0"),
    {.className = "Ports",
     .instanceId = "USB\\VID_10C4&PID_EA60\\X",
     .classHasDescription = true,
     .friendlyName = std::nullopt,
     .portName = "/dev/ttyUSB1"},
    // Another maker's port that carries a marker counts, as it does for discovery.
    Port("usb\\vid_1a86&pid_7523\\1-5", "General Virtual Port (/dev/ttyUSB2)", "/dev/ttyUSB2"),
};

TEST(InterfaceList, AcceptedPortsFirstThenInterfacesWithoutADriver) {
    const InterfaceList list = ListInterfaces(kBench);
    ASSERT_EQ(list.interfaces.size(), 3u);
    const AttachedInterface& first = list.interfaces[0];
    EXPECT_EQ(first.port, "/dev/ttyACM0");
    EXPECT_EQ(first.vendorId, "0483");
    EXPECT_EQ(first.productId, "6666");
    EXPECT_EQ(first.serial, "SN1");
    EXPECT_EQ(first.product, "VELMOR Virtual COM Port");
    EXPECT_TRUE(first.driverBound);
    EXPECT_EQ(list.interfaces[1].port, "/dev/ttyUSB2");
    EXPECT_EQ(list.interfaces[1].productId, "7523");
    EXPECT_EQ(list.interfaces[1].product, "General Virtual Port");
    const AttachedInterface& unbound = list.interfaces[2];
    EXPECT_EQ(unbound.port, "");
    EXPECT_EQ(unbound.productId, "666a");
    EXPECT_EQ(unbound.serial, "SN2");
    EXPECT_FALSE(unbound.driverBound);
}

TEST(InterfaceList, RejectedPortsCarryTheirReason) {
    const InterfaceList list = ListInterfaces(kBench);
    ASSERT_EQ(list.rejected.size(), 2u);
    EXPECT_EQ(list.rejected[0].port, "/dev/ttyUSB0");
    EXPECT_EQ(list.rejected[0].why, PortVerdict::NoPortMarker);
    EXPECT_EQ(list.rejected[1].port, "/dev/ttyUSB1");
    EXPECT_EQ(list.rejected[1].why, PortVerdict::NoFriendlyName);
}

// The list and the window's discovery take the same first port, whatever the bench holds.
TEST(InterfaceList, FirstInterfaceIsDiscoverysChoice) {
    std::vector<DeviceInfo> devices = kBench;
    for (std::size_t drop = 0; drop <= devices.size(); ++drop) {
        std::vector<DeviceInfo> bench = devices;
        if (drop < bench.size())
            bench.erase(bench.begin() + static_cast<long>(drop));
        std::string hardwareId;
        const DeviceScanResult scan = ScanDeviceList(bench, hardwareId);
        const InterfaceList list = ListInterfaces(bench);
        const std::string listed =
            list.interfaces.empty() || list.interfaces[0].port.empty() ? "" : list.interfaces[0].port;
        EXPECT_EQ(scan.port, listed) << "without device " << drop;
    }
}

// After a mode switch the device comes back under another node; it is found again by its identity.
TEST(InterfaceList, ADeviceIsFollowedByItsIdentity) {
    const std::vector<DeviceInfo> after = {
        Port("USB\\VID_0483&PID_6667\\SN9", "VELMOR Virtual COM Port (/dev/ttyACM0)", "/dev/ttyACM0"),
        Port("USB\\VID_0483&PID_6666\\SN1", "VELMOR Virtual COM Port (/dev/ttyACM3)", "/dev/ttyACM3"),
    };
    EXPECT_EQ(PortOfInstance(after, "USB\\VID_0483&PID_6666\\SN1"), "/dev/ttyACM3");
    EXPECT_EQ(PortOfInstance(after, "usb\\vid_0483&pid_6666\\sn1"), "/dev/ttyACM3");
    EXPECT_EQ(PortOfInstance(after, "USB\\VID_0483&PID_6666\\SN2"), "");
    // Gone for now: no port, so the job keeps the name it has.
    EXPECT_EQ(PortOfInstance({Usb("USB\\VID_0483&PID_6666\\SN1", "x")}, "USB\\VID_0483&PID_6666\\SN1"), "");
}

} // namespace
