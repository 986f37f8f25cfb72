/*
 * Runs port discovery, device monitoring and driver binding against a mocked device tree, so
 * FindDevicePort and InstallDeviceDriver work on made-up USB devices. A test typically adds
 * devices and ttys to the Testbed, calls the context and then looks at the port name, the seen
 * flag and the hardware identifier it holds. The binding tests add a temporary application folder
 * and read back what was written to the serial driver's new_id file. The context keeps its state
 * from one call to the next, which some tests rely on and others avoid with a fresh context or a
 * reset.
 */
#include "device/device_context.h"
#include "device/device_identity.h"
#include "platform/ascii_case.h"
#include "platform/device_list.h"
#include "platform/device_monitor.h"

#include "support/temp_dir.h"
#include "support/testbed.h"
#include "zip_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Writing a vendor and product pair to new_id makes a Linux USB driver accept that device too, so
// the content of this file shows what was bound.
constexpr const char* kNewId = "bus/usb/drivers/cdc_acm/new_id";

// The context with the queue check under the test's control.
class TestContext : public CDeviceContext {
public:
    bool queueEmpty = true;
    // Tells how far an installation got: a count of 0 means that it gave up before asking about
    // the queue.
    int queueChecks = 0;

protected:
    bool IsInstallQueueEmpty() override {
        ++queueChecks;
        return queueEmpty;
    }
};

// The context is built with the fixture, before SetUp makes the testbed, and as the later member
// it is destroyed first. Each test gets a new pair, so no device or stored identifier passes from
// one test to the next.
struct InTestbed : ::testing::Test {
    void SetUp() override {
        bed = std::make_unique<Testbed>();
        // A fatal failure in SetUp keeps gtest from running the test body, so without the preload
        // no test goes on to look at the machine's real devices.
        ASSERT_TRUE(Testbed::PreloadActive()) << "run this test through umockdev-wrapper";
    }
    std::unique_ptr<Testbed> bed;
    TestContext context;
};

using Discovery = InTestbed;

TEST(DeviceIdentityTest, InstanceIdAndMarkers) {
    EXPECT_TRUE(IsInterfaceInstanceId("USB\\VID_0483&PID_6666\\1"));
    EXPECT_TRUE(IsInterfaceInstanceId("USB\\VID_0483&PID_666A&MI_00\\1"));
    EXPECT_TRUE(IsInterfaceInstanceId(platform::AsciiUpper("usb\\vid_0483&pid_6667\\1")));
    EXPECT_FALSE(IsInterfaceInstanceId("usb\\vid_0483&pid_6667\\1")) << "compared after upper-casing only";
    EXPECT_FALSE(IsInterfaceInstanceId("USB\\VID_0483&PID_666B\\1"));
    EXPECT_FALSE(IsInterfaceInstanceId("USB\\VID_0484&PID_6666\\1"));
    EXPECT_FALSE(IsInterfaceInstanceId("HID\\VID_0483&PID_6666\\1")) << "bus prefix";
    EXPECT_FALSE(IsInterfaceInstanceId("US"));

    EXPECT_TRUE(HasPortMarker("x Nira Virtual Port y"));
    EXPECT_FALSE(HasPortMarker("general virtual port (COM3)"));
    EXPECT_FALSE(HasPortMarker("VELMOR Virtual Com Port (COM3)"));

    std::string vendor;
    std::string product;
    EXPECT_TRUE(ParseUsbIds("USB\\VID_0483&PID_666A", vendor, product));
    EXPECT_EQ(vendor + " " + product, "0483 666a");
    EXPECT_FALSE(ParseUsbIds("USB\\VID_0483", vendor, product));
    EXPECT_FALSE(ParseUsbIds("USB\\VID_04G3&PID_6666", vendor, product)) << "not hexadecimal";
    EXPECT_FALSE(ParseUsbIds("USB\\VID_0483&PID_66", vendor, product)) << "cut short";
}

TEST_F(Discovery, InterfaceWithItsPort) {
    const std::string usb = bed->AddUsbDevice("1-1", "0483", "6666", "5&1A2B", "VELMOR Virtual COM Port");
    bed->AddTty("ttyACM0", usb);
    EXPECT_EQ(context.FindDevicePort(), 1);
    EXPECT_EQ(context.GetComPort(), "/dev/ttyACM0");
    EXPECT_EQ(context.m_bDeviceSeen, 1);
    EXPECT_EQ(context.m_strHardwareId, "USB\\VID_0483&PID_6666");
}

TEST_F(Discovery, PortBehindAHubIsListedOnceAfterItsDevice) {
    const std::string hub = bed->AddUsbDevice("1-1", "05e3", "0608", "", "USB2.0 Hub");
    const std::string usb = bed->AddUsbDevice("1-1/1-1.3", "0483", "6669", "77", "Nira Virtual Port");
    bed->AddTty("ttyACM2", usb);
    bed->AddTty("ttyS0", ""); // not on USB: never the interface's

    std::vector<platform::DeviceInfo> devices;
    ASSERT_TRUE(platform::ListPresentDevices(devices));
    std::vector<std::string> seen;
    for (const auto& d : devices)
        seen.push_back(d.className.value_or("?") + " " + d.instanceId.value_or("?"));
    const std::vector<std::string> expected = {"usb USB\\VID_05E3&PID_0608\\1-1",
                                               "usb USB\\VID_0483&PID_6669\\77",
                                               "Ports USB\\VID_0483&PID_6669\\77"};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(devices.size(), 3u);
    // The friendly name is the product string followed by the node in parentheses, which is why a
    // product string can hold misleading parentheses of its own in the test below.
    EXPECT_EQ(devices[2].friendlyName.value_or(""), "Nira Virtual Port (/dev/ttyACM2)");

    EXPECT_EQ(context.FindDevicePort(), 1);
    EXPECT_EQ(context.GetComPort(), "/dev/ttyACM2");
    EXPECT_EQ(context.m_bDeviceSeen, 1);
}

TEST_F(Discovery, PortIsTheNodeTheSystemGivesWhateverTheProductStringSays) {
    const char* products[] = {"VELMOR Virtual COM Port (/dev/ttyS0)", "VELMOR Virtual COM Port (rev. 2)",
                              "(/dev/null) VELMOR Virtual COM Port", "VELMOR Virtual COM Port ()",
                              "VELMOR Virtual COM Port )("};
    for (const char* product : products) {
        SCOPED_TRACE(product);
        // The old testbed must be gone before the next one is made. Assigning directly would build
        // the new one first, and two would exist at once for a moment.
        bed.reset();
        bed = std::make_unique<Testbed>();
        const std::string usb = bed->AddUsbDevice("1-1", "0483", "6666", "1", product);
        bed->AddTty("ttyACM0", usb);
        EXPECT_EQ(context.FindDevicePort(), 1);
        EXPECT_EQ(context.GetComPort(), "/dev/ttyACM0");
    }
}

// A worker reopening the port copies the name at any moment, also while discovery runs again.
TEST_F(Discovery, PortNameIsNeverEmptyWhileDiscoveryRepeats) {
    const std::string usb = bed->AddUsbDevice("1-1", "0483", "6666", "1", "VELMOR Virtual COM Port");
    bed->AddTty("ttyACM0", usb);
    ASSERT_EQ(context.FindDevicePort(), 1);
    std::atomic<bool> done{false};
    std::atomic<int> emptyCopies{0};
    std::atomic<long> copies{0};
    // Calls GetComPort from one thread while another repeats FindDevicePort. Discovery must
    // replace the port name in one step, since clearing it first and filling it in later would let
    // the reader catch an empty name.
    std::thread reader([&] {
        while (!done.load()) {
            if (context.GetComPort().empty())
                ++emptyCopies;
            ++copies;
        }
    });
    for (int i = 0; i < 200; ++i)
        context.FindDevicePort();
    // Must come before the join: the reader leaves its loop on this flag alone, so joining first
    // would wait forever.
    done = true;
    reader.join();
    // Without at least one copy the zero below would prove nothing.
    EXPECT_GT(copies.load(), 0);
    EXPECT_EQ(emptyCopies.load(), 0);
}

TEST_F(Discovery, PortOfAnotherVendorCountsByItsNameAlone) {
    const std::string usb = bed->AddUsbDevice("1-1", "1a86", "7523", "", "General Virtual Port");
    bed->AddTty("ttyUSB12", usb);
    context.m_strHardwareId = "USB\\VID_0483&PID_6668"; // from an earlier discovery
    EXPECT_EQ(context.FindDevicePort(), 1);
    EXPECT_EQ(context.GetComPort(), "/dev/ttyUSB12");
    EXPECT_EQ(context.m_bDeviceSeen, 0) << "callers still try the driver";
    EXPECT_EQ(context.m_strHardwareId, "USB\\VID_0483&PID_6668") << "kept from before";
}

TEST_F(Discovery, DeviceWithoutPort) {
    bed->AddUsbDevice("1-1", "0483", "666a", "5&1A2B", "VELMOR Virtual COM Port");
    // A discovery without a port clears the name left from before, whereas the hardware identifier
    // outlives a discovery that finds nothing, as the removal test shows.
    context.SetComPort("stale");
    EXPECT_EQ(context.FindDevicePort(), 0);
    EXPECT_EQ(context.GetComPort(), "");
    EXPECT_EQ(context.m_bDeviceSeen, 1);
    EXPECT_EQ(context.m_strHardwareId, "USB\\VID_0483&PID_666A") << "product upper-cased";
}

TEST_F(Discovery, PortsThatDoNotQualify) {
    const struct {
        const char* what;
        const char* product;
        bool withUsbParent;
    } cases[] = {
        {"lower-case marker", "general virtual port", true},
        {"no product string, so no friendly name", "", true},
        {"a serial port not on USB is not of the class Ports", "", false},
        {"unrelated product", "FT232R USB UART", true},
    };
    for (const auto& c : cases) {
        bed.reset();
        bed = std::make_unique<Testbed>();
        std::string parent;
        if (c.withUsbParent)
            parent = bed->AddUsbDevice("2-1", "0403", "6001", "X", c.product);
        bed->AddTty("ttyUSB3", parent);
        // A new context per row, because the identifier is kept between discoveries and could
        // otherwise carry over from another row.
        TestContext fresh;
        EXPECT_EQ(fresh.FindDevicePort(), 0) << c.what;
        EXPECT_EQ(fresh.GetComPort(), "") << c.what;
        EXPECT_EQ(fresh.m_bDeviceSeen, 0) << c.what;
        EXPECT_EQ(fresh.m_strHardwareId, "") << c.what;
    }
}

TEST_F(Discovery, FirstQualifyingPortWins) {
    const std::string nira = bed->AddUsbDevice("1-1", "0483", "6667", "A", "Nira Virtual Port");
    bed->AddTty("ttyACM4", nira);
    const std::string velmor = bed->AddUsbDevice("1-2", "0483", "6669", "B", "VELMOR Virtual COM Port");
    bed->AddTty("ttyACM7", velmor);
    EXPECT_EQ(context.FindDevicePort(), 1);
    EXPECT_EQ(context.GetComPort(), "/dev/ttyACM4");
    EXPECT_EQ(context.m_strHardwareId, "USB\\VID_0483&PID_6667")
        << "devices after the winner are not examined";
}

TEST_F(Discovery, LaterMatchReplacesHardwareIdAndSurvivesRemoval) {
    // Neither device has a tty, so no port ends the scan and both are examined: the identifier is
    // set to PID_6667 and then replaced by PID_6668.
    bed->AddUsbDevice("1-1", "0483", "6667", "A", "");
    const std::string second = bed->AddUsbDevice("1-2", "0483", "6668", "B", "");
    EXPECT_EQ(context.FindDevicePort(), 0);
    EXPECT_EQ(context.m_strHardwareId, "USB\\VID_0483&PID_6668");

    bed->Remove(second);
    bed->Remove(bed->AddUsbDevice("1-3", "0000", "0000", "", "")); // unrelated come and go
    bed->Remove("/sys/devices/pci0000:00/usb1/1-1");
    EXPECT_EQ(context.FindDevicePort(), 0);
    EXPECT_EQ(context.m_bDeviceSeen, 0);
    EXPECT_EQ(context.m_strHardwareId, "USB\\VID_0483&PID_6668") << "not cleared by a discovery";
}

// Waits for announcements to arrive; the preload delivers them asynchronously.
bool ChangesWithin(platform::DeviceMonitor& monitor, std::chrono::milliseconds limit) {
    // The steady clock keeps the limit right when the system time is changed. The loop asks at
    // least once, even with a limit of zero, and a true result means that the changes it reports
    // have been drained as well.
    const auto end = std::chrono::steady_clock::now() + limit;
    do {
        if (monitor.DrainChanges())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < end);
    return false;
}

TEST_F(Discovery, MonitorSeesAddAndRemove) {
    platform::DeviceMonitor monitor;
    ASSERT_TRUE(monitor.Start());
    EXPECT_GE(monitor.Fd(), 0);
    EXPECT_FALSE(monitor.DrainChanges()) << "nothing happened yet";

    const std::string usb = bed->AddUsbDevice("1-1", "0483", "6666", "A", "VELMOR Virtual COM Port");
    bed->AddTty("ttyACM0", usb);
    EXPECT_TRUE(ChangesWithin(monitor, std::chrono::seconds(2)));
    EXPECT_FALSE(monitor.DrainChanges()) << "drained in one call";
    EXPECT_EQ(context.FindDevicePort(), 1);

    // Driver binding alone does not change the device tree; a change event does.
    bed->Announce(usb, "bind");
    EXPECT_FALSE(ChangesWithin(monitor, std::chrono::milliseconds(200)));
    bed->Announce(usb, "change");
    EXPECT_TRUE(ChangesWithin(monitor, std::chrono::seconds(2)));

    bed->Remove(usb);
    EXPECT_TRUE(ChangesWithin(monitor, std::chrono::seconds(2)));
    EXPECT_EQ(context.FindDevicePort(), 0);
    EXPECT_EQ(context.GetComPort(), "");
}

TEST(DeviceMonitorTest, NotStarted) {
    platform::DeviceMonitor monitor;
    EXPECT_EQ(monitor.Fd(), -1);
    EXPECT_FALSE(monitor.DrainChanges());
}

TEST_F(Discovery, PortIsBackedByAPseudoTerminal) {
    const std::string usb = bed->AddUsbDevice("1-1", "0483", "6666", "A", "VELMOR Virtual COM Port");
    bed->AddTty("ttyACM0", usb);
    ASSERT_EQ(context.FindDevicePort(), 1);
    const int master = bed->PortFd("/dev/ttyACM0");
    ASSERT_GE(master, 0);
    const std::string port = context.GetComPort();
    FILE* f = std::fopen(port.c_str(), "r+");
    ASSERT_NE(f, nullptr) << port;
    // The newline matters: fgets returns at it, and a terminal in its usual line mode hands over
    // input by whole lines. The five bytes and the closing NUL fit into the 16-byte buffer.
    ASSERT_EQ(write(master, "ping\n", 5), 5);
    char line[16] = {};
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "ping\n");
    std::fclose(f);
}

struct DriverBinding : InTestbed {
    void SetUp() override {
        InTestbed::SetUp();
        bed->WriteSysFile(kNewId, "");
        context.m_strAppFolder = app.path();
    }
    void UnpackedDriver() const { app.Write("driver/signed_driver/TVCX-VCOM.inf", "[Version]\n"); }
    // The archive lies in driver/ and its entries carry the signed_driver/ prefix themselves, so
    // unpacking it beside itself gives the same folder that UnpackedDriver writes.
    std::string DriverArchive(const std::vector<ZipEntrySpec>& entries) const {
        ZipLayout layout;
        layout.entries = entries;
        fs::create_directories(app / "driver");
        return BuildZip(app, "driver/signed_driver.zip", layout);
    }
    std::string NewId() const { return bed->ReadSysFile(kNewId); }
    TempDir app;
};

TEST_F(DriverBinding, UnpackedFolderIsUsedAndArchiveLeftAlone) {
    UnpackedDriver();
    // The text is no valid ZIP, so opening it would fail; a return of 1 therefore shows that the
    // unpacked folder came first.
    app.Write("driver/signed_driver.zip", "not an archive, never opened");
    EXPECT_EQ(context.InstallDeviceDriver(), 1);
    // No discovery ran, so the identifier starts out empty and the installation falls back on
    // product 6666.
    EXPECT_EQ(NewId(), "0483 6666\n");
    EXPECT_EQ(context.m_strHardwareId, "USB\\VID_0483&PID_6666") << "the default stays";
    EXPECT_EQ(ReadFileBytes(app / "driver/signed_driver.zip"), "not an archive, never opened");
}

TEST_F(DriverBinding, ArchiveIsUnpackedThenBound) {
    DriverArchive({{.name = "signed_driver/TVCX-VCOM.inf", .data = "[Version]\n"},
                   {.name = "signed_driver/tvcx-vcom.cat", .data = "cat"}});
    context.m_strHardwareId = "USB\\VID_0483&PID_666A";
    EXPECT_EQ(context.InstallDeviceDriver(), 1);
    EXPECT_EQ(ReadFileBytes(app / "driver/signed_driver/tvcx-vcom.cat"), "cat");
    EXPECT_EQ(NewId(), "0483 666a\n");
}

TEST_F(DriverBinding, FailuresBindNothing) {
    // The last column shows the order of the steps: a missing or broken driver stops the
    // installation before the queue is asked, while pending installations, a missing kernel driver
    // or an unusable identifier let it get as far as that one check.
    const struct {
        const char* what;
        std::function<void(DriverBinding&)> arrange;
        int queueChecks;
    } cases[] = {
        {"neither folder nor archive", [](DriverBinding&) {}, 0},
        {"archive without the INF file",
         [](DriverBinding& t) { t.DriverArchive({{.name = "signed_driver/readme.txt", .data = "x"}}); }, 0},
        {"damaged archive",
         [](DriverBinding& t) { t.app.Write("driver/signed_driver.zip", "PK\x03\x04 broken"); }, 0},
        {"folder without the INF file",
         [](DriverBinding& t) { fs::create_directories(t.app / "driver/signed_driver"); }, 0},
        {"installations pending",
         [](DriverBinding& t) {
             t.UnpackedDriver();
             t.context.queueEmpty = false;
         },
         1},
        {"no serial driver in the kernel",
         [](DriverBinding& t) {
             t.UnpackedDriver();
             // The write serves to learn the driver folder's path: parent_path of the returned
             // file is cdc_acm, which is then removed together with new_id.
             fs::remove_all(fs::path(t.bed->WriteSysFile("bus/usb/drivers/cdc_acm/x", "")).parent_path());
         },
         1},
        {"hardware identifier without a product",
         [](DriverBinding& t) {
             t.UnpackedDriver();
             // Not empty, so the default does not step in, and too short for ParseUsbIds, which
             // needs a product as well.
             t.context.m_strHardwareId = "USB\\VID_0483";
         },
         1},
    };
    for (const auto& c : cases) {
        // Each row starts from the same state, and arrange comes last so that its changes are not
        // undone. Rewriting new_id also brings back the driver folder that an earlier row removed,
        // and clearing the identifier drops one that an earlier installation may have filled in.
        fs::remove_all(app / "driver");
        bed->WriteSysFile(kNewId, "");
        context.queueEmpty = true;
        context.queueChecks = 0;
        context.m_strHardwareId.clear();
        c.arrange(*this);
        EXPECT_EQ(context.InstallDeviceDriver(), 0) << c.what;
        EXPECT_EQ(context.queueChecks, c.queueChecks) << c.what;
        EXPECT_EQ(NewId(), "") << c.what;
    }
}

TEST_F(DriverBinding, DiscoveredDeviceIsBound) {
    UnpackedDriver();
    bed->AddUsbDevice("1-1", "0483", "6669", "A", "VELMOR Virtual COM Port");
    // The device is seen but has no port, which is the case a driver installation is for. The
    // identifier stored by this discovery then decides what is bound, 6669 rather than the default
    // 6666.
    EXPECT_EQ(context.FindDevicePort(), 0);
    ASSERT_EQ(context.m_bDeviceSeen, 1);
    EXPECT_EQ(context.InstallDeviceDriver(), 1);
    EXPECT_EQ(NewId(), "0483 6669\n");
}

} // namespace
