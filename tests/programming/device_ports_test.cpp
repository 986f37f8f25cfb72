// Which port a job's device has, at each attempt to open it: the device is followed by its identifier, a
// port is the device's only when the system lists it so, and an identifier two interfaces share is followed
// by neither.
#include "programming/device_ports.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kOwn = "USB\\VID_0483&PID_6666\\DEVSIM0001";
constexpr const char* kOther = "USB\\VID_0483&PID_6666\\DEVSIM0002";

platform::DeviceInfo Port(const std::string& id, const std::string& node) {
    platform::DeviceInfo info;
    info.className = "Ports";
    info.instanceId = id;
    info.classHasDescription = true;
    info.friendlyName = "VELMOR Virtual COM Port (" + node + ")";
    info.portName = node;
    return info;
}

// The system's list as a test changes it between the attempts.
struct FakeSystem {
    std::vector<platform::DeviceInfo> devices;
    bool readable = true;
    CJobDevicePorts::ListDevices List() {
        return [this](std::vector<platform::DeviceInfo>& out) {
            out = devices;
            return readable;
        };
    }
};

struct Follower {
    FakeSystem system;
    JobDevice device;
    std::string given = "/dev/ttyACM0";
    std::vector<std::string> told;
    CJobDevicePorts ports{device, [this] { return given; },
                          [this](const std::string& p) { told.push_back(p); }, system.List()};
};

TEST(JobDevicePorts, FollowsTheDeviceByItsIdentifierNotByItsOldName) {
    Follower f;
    f.system.devices = {Port(kOwn, "/dev/ttyACM0"), Port(kOther, "/dev/ttyACM1")};
    // The first open takes the given port and learns whose it is.
    EXPECT_EQ(f.ports.PortNow(), "/dev/ttyACM0");
    EXPECT_TRUE(f.ports.IsDevicesPort("/dev/ttyACM0"));
    EXPECT_EQ(f.device.id, kOwn);

    // Both re-enumerate: the other, faster, takes the lowest free node; the own is away for a while.
    f.system.devices = {Port(kOther, "/dev/ttyACM0")};
    EXPECT_EQ(f.ports.PortNow(), "") << "the old name is another device's now";
    EXPECT_TRUE(f.ports.DeviceMissing());
    EXPECT_FALSE(f.ports.IsDevicesPort("/dev/ttyACM0")) << "an open that raced the change is refused";

    f.system.devices = {Port(kOther, "/dev/ttyACM0"), Port(kOwn, "/dev/ttyACM10")};
    EXPECT_EQ(f.ports.PortNow(), "/dev/ttyACM10");
    EXPECT_FALSE(f.ports.DeviceMissing());
    EXPECT_TRUE(f.ports.IsDevicesPort("/dev/ttyACM10"));
    EXPECT_EQ(f.told, std::vector<std::string>{"/dev/ttyACM10"});
    EXPECT_FALSE(f.ports.GiveUp());
}

TEST(JobDevicePorts, AnIdentifierTwoInterfacesShareIsFollowedByNeither) {
    const struct {
        const char* name;
        std::vector<platform::DeviceInfo> atFirstOpen;
        std::vector<platform::DeviceInfo> afterSwitch;
    } cases[] = {
        {"shared from the start, the twin still there",
         {Port(kOwn, "/dev/ttyACM0"), Port(kOwn, "/dev/ttyACM1")},
         {Port(kOwn, "/dev/ttyACM1")}},
        {"shared from the start, the device back before the twin left",
         {Port(kOwn, "/dev/ttyACM0"), Port(kOwn, "/dev/ttyACM1")},
         {Port(kOwn, "/dev/ttyACM2")}},
        {"a twin that came later",
         {Port(kOwn, "/dev/ttyACM0")},
         {Port(kOwn, "/dev/ttyACM1"), Port(kOwn, "/dev/ttyACM2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Follower f;
        f.device.id = kOwn; // chosen by the front-end
        f.system.devices = c.atFirstOpen;
        EXPECT_EQ(f.ports.PortNow(), "/dev/ttyACM0");
        EXPECT_TRUE(f.ports.IsDevicesPort("/dev/ttyACM0")) << "the port the device was chosen on is its own";
        f.system.devices = c.afterSwitch;
        EXPECT_EQ(f.ports.PortNow(), "");
        EXPECT_TRUE(f.ports.NotUnique());
        EXPECT_TRUE(f.ports.GiveUp());
        EXPECT_TRUE(f.told.empty());
    }
}

TEST(JobDevicePorts, TheFirstOpenChecksTheChosenDevice) {
    const struct {
        const char* name;
        const char* chosen;
        std::vector<platform::DeviceInfo> listed;
        bool readable;
        bool ours;
        std::string learned;
    } cases[] = {
        {"the chosen device is there", kOwn, {Port(kOwn, "/dev/ttyACM0")}, true, true, kOwn},
        {"identifiers compare without regard to case",
         "usb\\vid_0483&pid_6666\\devsim0001",
         {Port(kOwn, "/dev/ttyACM0")},
         true,
         true,
         "usb\\vid_0483&pid_6666\\devsim0001"},
        {"another device took the port meanwhile", kOwn, {Port(kOther, "/dev/ttyACM0")}, true, false, kOwn},
        {"the chosen device left", kOwn, {}, true, false, kOwn},
        {"the list cannot be read", kOwn, {Port(kOwn, "/dev/ttyACM0")}, false, false, kOwn},
        {"a port the user named that is none of ours", "", {Port(kOther, "/dev/ttyACM1")}, true, true, ""},
        {"a port the user named, the list unreadable", "", {}, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Follower f;
        f.device.id = c.chosen;
        f.system.devices = c.listed;
        f.system.readable = c.readable;
        EXPECT_EQ(f.ports.PortNow(), "/dev/ttyACM0");
        EXPECT_EQ(f.ports.IsDevicesPort("/dev/ttyACM0"), c.ours);
        EXPECT_EQ(f.device.id, c.learned);
    }
}

// Without an identifier (a port outside the system's list) the given port is read again at each attempt, so
// that a name a front-end replaced meanwhile is used.
TEST(JobDevicePorts, WithoutAnIdentifierTheGivenPortIsReadAtEachAttempt) {
    Follower f;
    f.given = "/dev/ttyS0";
    EXPECT_EQ(f.ports.PortNow(), "/dev/ttyS0");
    EXPECT_TRUE(f.ports.IsDevicesPort("/dev/ttyS0"));
    f.given = "/dev/ttyS1";
    EXPECT_EQ(f.ports.PortNow(), "/dev/ttyS1");
    EXPECT_FALSE(f.ports.DeviceMissing());
}

// A missing port is worth the reset and another attempt only for a device that was reached in this job (it
// may be on its way back from its mode switch); before that, a name that does not exist is told at once.
TEST(JobDevicePorts, AMissingPortIsRetriedOnlyOnceTheDeviceWasReached) {
    const struct {
        const char* what;
        bool listed;             // the port is in the system's list
        std::vector<bool> opens; // IsDevicesPort's calls in turn, by whether the port is the device's then
    } cases[] = {
        {"listed port", true, {true}},
        {"a port outside the system's list", false, {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Follower f;
        if (c.listed)
            f.system.devices = {Port(kOwn, "/dev/ttyACM0")};
        EXPECT_FALSE(f.ports.RetryWhenMissing()) << "the first open";
        EXPECT_EQ(f.ports.PortNow(), "/dev/ttyACM0");
        EXPECT_TRUE(f.ports.IsDevicesPort("/dev/ttyACM0"));
        EXPECT_TRUE(f.ports.RetryWhenMissing()) << "reopening after the mode switch";
        // Kept by the job's device, which outlives the port list of each opening.
        CJobDevicePorts reopening{f.device, [&f] { return f.given; }, {}, f.system.List()};
        EXPECT_TRUE(reopening.RetryWhenMissing());
    }
    // A port that opened but is another device's does not count as reached.
    Follower other;
    other.system.devices = {Port(kOther, "/dev/ttyACM0")};
    other.device.id = kOwn;
    EXPECT_FALSE(other.ports.IsDevicesPort("/dev/ttyACM0"));
    EXPECT_FALSE(other.ports.RetryWhenMissing());
}

} // namespace
