// The line state the Windows port leaves in the driver, for serial_link_test.sh: first sets what an earlier
// program might have left (9600 7O2, XON/XOFF, DTR and RTS low, CTS flow on or off), then opens the port and
// sets its line as the tool does, closes it, and prints the state the driver reports afterwards.
//
//   line_probe PORT cts|no-cts
#include "platform/serial_port.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HANDLE OpenRaw(const char* path) {
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: line_probe PORT cts|no-cts\n");
        return 2;
    }
    HANDLE port = OpenRaw(argv[1]);
    DCB earlier{};
    earlier.DCBlength = sizeof earlier;
    if (port == INVALID_HANDLE_VALUE || !GetCommState(port, &earlier)) {
        std::printf("port not opened\n");
        return 1;
    }
    earlier.BaudRate = 9600;
    earlier.ByteSize = 7;
    earlier.Parity = ODDPARITY;
    earlier.StopBits = TWOSTOPBITS;
    earlier.fOutxCtsFlow = std::string(argv[2]) == "cts" ? TRUE : FALSE;
    earlier.fDtrControl = DTR_CONTROL_DISABLE;
    earlier.fRtsControl = RTS_CONTROL_DISABLE;
    earlier.fOutX = TRUE;
    earlier.fInX = TRUE;
    earlier.XonChar = 0x11;
    earlier.XoffChar = 0x13;
    const bool earlierSet = SetCommState(port, &earlier) != 0;
    CloseHandle(port);

    platform::SerialPort serial;
    const bool opened = serial.Open(argv[1]);
    const bool lineSet = opened && serial.SetLine(115200, 8, 0, 0);
    serial.Close();

    DCB now{};
    now.DCBlength = sizeof now;
    port = OpenRaw(argv[1]);
    const bool read = port != INVALID_HANDLE_VALUE && GetCommState(port, &now);
    if (port != INVALID_HANDLE_VALUE)
        CloseHandle(port);
    std::printf("earlier state set: %s\nline set: %s\nread back: %s\n", earlierSet ? "yes" : "no",
                lineSet ? "yes" : "no", read ? "yes" : "no");
    std::printf("line: %lu %u%c%s cts=%u dtr=%u rts=%u outx=%u inx=%u\n", now.BaudRate, now.ByteSize,
                "NOEMS"[now.Parity % 5], now.StopBits == ONESTOPBIT ? "1" : "2",
                static_cast<unsigned>(now.fOutxCtsFlow), static_cast<unsigned>(now.fDtrControl),
                static_cast<unsigned>(now.fRtsControl), static_cast<unsigned>(now.fOutX),
                static_cast<unsigned>(now.fInX));
    return 0;
}
