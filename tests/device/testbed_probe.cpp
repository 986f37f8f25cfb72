// Runs inside "devsim testbed": finds the interface as the tool does, opens its port and asks the device for
// its mode. Prints what it found; exit status 0 only when the device answered.
#include "comm/com_comm.h"
#include "device/device_context.h"

#include <cstdio>

int main() {
    CDeviceContext context;
    const int found = context.FindDevicePort();
    std::printf("found %d port %s seen %d hardware %s\n", found, context.GetComPort().c_str(),
                context.m_bDeviceSeen, context.m_strHardwareId.c_str());
    if (found != 1 || context.GetComPort() != "/dev/ttyACM0" || context.m_bDeviceSeen != 1 ||
        context.m_strHardwareId != "USB\\VID_0483&PID_6666")
        return 2;
    CComComm comm;
    if (!comm.Open(context.GetComPort())) {
        std::printf("open failed\n");
        return 3;
    }
    const std::uint8_t modeQuery[] = {0x21, 0x14};
    std::uint8_t answer[comm::kAnswerBufferSize] = {};
    const int n = comm.Transact(modeQuery, sizeof modeQuery, answer);
    std::printf("answer %d:", n);
    for (int i = 0; i < n && i < 8; ++i)
        std::printf(" %02X", answer[i]);
    std::printf("\n");
    return n >= 2 && answer[0] == 0x61 && answer[1] == 0x14 ? 0 : 4;
}
