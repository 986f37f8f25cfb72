#include "platform/serial_line_state_win32.h"

namespace platform {

namespace {

// SetCommState refuses a block whose XON and XOFF characters are equal, even with XON/XOFF off.
constexpr char kXon = 0x11;
constexpr char kXoff = 0x13;

} // namespace

DCB RawLineState(const DCB& driver, DWORD baudRate, BYTE byteSize, BYTE parity, BYTE stopBits) {
    DCB state{};
    state.DCBlength = sizeof state;
    state.BaudRate = baudRate;
    state.ByteSize = byteSize;
    state.Parity = parity;
    state.StopBits = stopBits;
    state.fBinary = TRUE;
    state.fParity = parity != NOPARITY ? TRUE : FALSE;
    state.fOutxCtsFlow = driver.fOutxCtsFlow;
    // A class-compliant device's DSR comes from its own notifications: DSR flow would hold every write and
    // DSR sensitivity drop all input while it is low. DTR and RTS raised tell the device that a program
    // listens; some devices send nothing before.
    state.fOutxDsrFlow = FALSE;
    state.fDsrSensitivity = FALSE;
    state.fDtrControl = DTR_CONTROL_ENABLE;
    state.fRtsControl = RTS_CONTROL_ENABLE;
    state.fOutX = FALSE;
    state.fInX = FALSE;
    state.XonChar = kXon;
    state.XoffChar = kXoff;
    return state;
}

} // namespace platform
