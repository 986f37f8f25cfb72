#pragma once

#include <string>

typedef struct _UMockdevTestbed UMockdevTestbed;

// A umockdev testbed: a fake /sys and /dev that libudev and file calls of this process see while it runs
// under umockdev's preload library (tests are started through umockdev-wrapper).
class Testbed {
public:
    Testbed();
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    static bool PreloadActive();

    // A USB device (attributes as the kernel shows them); an empty serial or product is left out.
    std::string AddUsbDevice(const std::string& name, const std::string& vendor, const std::string& product,
                             const std::string& serial, const std::string& productString);
    // A serial port below a device (or on its own with an empty parent), its node backed by a
    // pseudo-terminal.
    std::string AddTty(const std::string& name, const std::string& parent);
    // Announces an event of the device ("change", "bind", ...) without altering it.
    void Announce(const std::string& syspath, const std::string& action);
    // Announces the removal, then takes the device and its children away.
    void Remove(const std::string& syspath);
    // A file below the fake /sys, with its folders.
    std::string WriteSysFile(const std::string& relative, const std::string& contents);
    std::string ReadSysFile(const std::string& relative) const;
    // The test's end of a port's pseudo-terminal.
    int PortFd(const std::string& devnode);

private:
    // Adds devices from umockdev's text description; returns the first device's path below /sys.
    std::string Add(const std::string& description);

    UMockdevTestbed* m_testbed;
    int m_nextMinor = 0;
    std::string m_sysDir;
};
