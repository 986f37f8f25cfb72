/*
 * Wraps a umockdev testbed, so tests can plug in USB devices and serial ports that exist only in a
 * mock /sys and /dev. The AddUsbDevice and AddTty methods build a device description as text and
 * hand it to Add, which returns the device's /sys path. That path is what AddTty takes as parent
 * and what Announce and Remove expect.
 */
#include "support/testbed.h"

#include "support/temp_dir.h"

#include <umockdev.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

Testbed::Testbed() : m_testbed(umockdev_testbed_new()) {
    gchar* dir = umockdev_testbed_get_sys_dir(m_testbed);
    // Copied first, because the string from umockdev belongs to the caller and is freed right
    // after.
    m_sysDir = dir;
    g_free(dir);
}

Testbed::~Testbed() {
    g_object_unref(m_testbed);
}

bool Testbed::PreloadActive() {
    return umockdev_in_mock_environment();
}

std::string Testbed::Add(const std::string& description) {
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_testbed, description.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown";
        g_clear_error(&error);
        throw std::runtime_error("umockdev refused a device: " + message);
    }
    // The description has to start with a line "P: /devices/...". Skipping its first three
    // characters leaves the path: "P: /devices/x" and a newline give "/sys/devices/x".
    const size_t end = description.find('\n');
    return "/sys" + description.substr(3, end - 3);
}

std::string Testbed::AddUsbDevice(const std::string& name, const std::string& vendor,
                                  const std::string& product, const std::string& serial,
                                  const std::string& productString) {
    std::string d = "P: /devices/pci0000:00/usb1/" + name + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
    d += "A: idVendor=" + vendor + "\nA: idProduct=" + product + "\n";
    // An empty serial or product leaves the attribute out altogether, as on a device that has
    // none.
    if (!serial.empty())
        d += "A: serial=" + serial + "\n";
    if (!productString.empty())
        d += "A: product=" + productString + "\n";
    return Add(d);
}

std::string Testbed::AddTty(const std::string& name, const std::string& parent) {
    // Each port takes the next minor number, so no two ports of one testbed share a device number.
    const int minor = m_nextMinor++;
    std::string path;
    if (parent.empty()) {
        path = "/devices/platform/serial8250/tty/" + name;
    } else {
        // As the kernel lays it out: the port below the device's first interface.
        const std::string device = parent.substr(4); // without "/sys"
        // For the parent "/sys/devices/pci0000:00/usb1/1-2" the interface is
        // "/devices/pci0000:00/usb1/1-2/1-2:1.0", and the port goes below it in "tty/". The
        // interface is added first, so the port has its parent in place.
        const std::string interface = device + "/" + device.substr(device.rfind('/') + 1) + ":1.0";
        Add("P: " + interface + "\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\nA: bInterfaceClass=02\n");
        path = interface + "/tty/" + name;
    }
    const std::string number = std::to_string(minor);
    return Add("P: " + path + "\nN: " + name + "\nE: SUBSYSTEM=tty\nE: DEVNAME=/dev/" + name +
               "\nE: MAJOR=166\nE: MINOR=" + number + "\nA: dev=166:" + number + "\n");
}

void Testbed::Announce(const std::string& syspath, const std::string& action) {
    umockdev_testbed_uevent(m_testbed, syspath.c_str(), action.c_str());
}

void Testbed::Remove(const std::string& syspath) {
    // The event is sent while the device is still in the testbed, since umockdev raises it for a
    // device it knows.
    umockdev_testbed_uevent(m_testbed, syspath.c_str(), "remove");
    umockdev_testbed_remove_device(m_testbed, syspath.c_str());
}

std::string Testbed::WriteSysFile(const std::string& relative, const std::string& contents) {
    const fs::path file = fs::path(m_sysDir) / relative;
    fs::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the contents are on
    // file before the path is returned.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
    return file.string();
}

std::string Testbed::ReadSysFile(const std::string& relative) const {
    return ReadFileBytes((fs::path(m_sysDir) / relative).string());
}

int Testbed::PortFd(const std::string& devnode) {
    // This is the test's end of the port: bytes written here are what the program reads from the
    // device node, and the other way round.
    return umockdev_testbed_get_dev_fd(m_testbed, devnode.c_str());
}
