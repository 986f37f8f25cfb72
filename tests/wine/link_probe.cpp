// One programming job as the tool runs it, for the Wine tests: the device is devsim on the far side of a
// pseudo-terminal that the test links in as a COM port. Prints what the window was shown, the job's exit code
// and whether the port was left free, for the script to compare.
//
//   link_probe PORT PROGRAM_FOLDER          programs through the named port (COM5, COM12)
//   link_probe --discover PROGRAM_FOLDER    finds the port as the tool does, prints it, then programs
//                                           through it
//   link_probe --list                       prints the system's device list in its order, one device a line
#include "programming/programming_context.h"

#include "platform/device_list.h"
#include "support/recording_window.h"

#include <cstdio>
#include <string>

namespace {

class ProbeContext : public CProgrammingContext {};

} // namespace

// "class | instance | friendly name | port name", "-" for what the system did not give.
int ListDevices() {
    std::vector<platform::DeviceInfo> devices;
    if (!platform::ListPresentDevices(devices))
        return 1;
    for (const platform::DeviceInfo& d : devices)
        std::printf("device: %s | %s | %s | %s\n", d.className.value_or("-").c_str(),
                    d.instanceId.value_or("-").c_str(), d.friendlyName.value_or("-").c_str(),
                    d.portName.value_or("-").c_str());
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--list")
        return ListDevices();
    if (argc != 3) {
        std::fprintf(stderr, "usage: link_probe PORT|--discover PROGRAM_FOLDER | link_probe --list\n");
        return 2;
    }
    const std::string port = argv[1];
    ProbeContext context;
    RecordingWindow window;
    // No language file: every text is its key without the prefix, the same on every system.
    context.m_strAppFolder = argv[2];
    context.m_strLanguage = "en";
    if (port == "--discover") {
        const int found = context.FindDevicePort();
        std::printf("found: %d\nport: %s\nseen: %d\nhardware: %s\n", found, context.GetComPort().c_str(),
                    context.m_bDeviceSeen, context.m_strHardwareId.c_str());
        if (found != 1)
            return 0;
    } else {
        context.SetComPort(port);
    }
    context.AttachWindow(&window);
    context.m_bJobRunning = 1;
    const int code = context.ProgramThread();
    for (const RecordingWindow::Status& status : window.statuses())
        std::printf("status: %s%s\n", status.popup ? "!" : "", status.text.c_str());
    std::printf("exit: %d\n", code);
    std::printf("port open after the job: %s\n", context.m_comm.Port().IsOpen() ? "yes" : "no");
    CCom other;
    std::printf("port free after the job: %s\n", other.Open(context.GetComPort()) ? "yes" : "no");
    return 0;
}
