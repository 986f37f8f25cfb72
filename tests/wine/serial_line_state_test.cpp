// The line state the Windows port sets: a raw binary line whatever an earlier program left in the driver.
// Wine keeps neither DSR flow nor DSR sensitivity of a port, so the block itself is checked here.
#include "platform/serial_line_state_win32.h"

#include <gtest/gtest.h>

namespace {

// What a terminal program or a modem driver may leave behind.
DCB Leftovers(bool ctsFlow) {
    DCB state{};
    state.DCBlength = sizeof state;
    state.BaudRate = 9600;
    state.ByteSize = 7;
    state.Parity = ODDPARITY;
    state.StopBits = TWOSTOPBITS;
    state.fOutxCtsFlow = ctsFlow ? TRUE : FALSE;
    state.fOutxDsrFlow = TRUE;
    state.fDsrSensitivity = TRUE;
    state.fDtrControl = DTR_CONTROL_HANDSHAKE;
    state.fRtsControl = RTS_CONTROL_TOGGLE;
    state.fOutX = TRUE;
    state.fInX = TRUE;
    state.fTXContinueOnXoff = TRUE;
    state.fErrorChar = TRUE;
    state.fNull = TRUE;
    state.fAbortOnError = TRUE;
    state.XonLim = 4000;
    state.XoffLim = 4000;
    state.XonChar = 0x20;
    state.XoffChar = 0x20;
    state.ErrorChar = '?';
    state.EofChar = 0x1A;
    state.EvtChar = 0x0D;
    return state;
}

TEST(SerialLineState, NothingAnEarlierProgramLeftButTheCtsFlowSetting) {
    const struct {
        const char* what;
        DCB driver;
        BOOL ctsFlow;
    } drivers[] = {
        {"leftovers with CTS flow", Leftovers(true), TRUE},
        {"leftovers without CTS flow", Leftovers(false), FALSE},
        {"an empty block (Wine on a pseudo-terminal)", DCB{}, FALSE},
    };
    const struct {
        DWORD baud;
        BYTE size;
        BYTE parity;
        BYTE stop;
    } lines[] = {{115200, 8, NOPARITY, ONESTOPBIT}, {9600, 7, EVENPARITY, TWOSTOPBITS}};
    for (const auto& d : drivers) {
        for (const auto& l : lines) {
            SCOPED_TRACE(std::string(d.what) + ", " + std::to_string(l.baud));
            const DCB s = platform::RawLineState(d.driver, l.baud, l.size, l.parity, l.stop);
            EXPECT_EQ(s.DCBlength, sizeof(DCB));
            EXPECT_EQ(s.BaudRate, l.baud);
            EXPECT_EQ(s.ByteSize, l.size);
            EXPECT_EQ(s.Parity, l.parity);
            EXPECT_EQ(s.StopBits, l.stop);
            EXPECT_EQ(s.fParity, l.parity != NOPARITY ? 1u : 0u);
            EXPECT_EQ(s.fBinary, 1u);
            EXPECT_EQ(s.fOutxCtsFlow, static_cast<DWORD>(d.ctsFlow));
            EXPECT_EQ(s.fOutxDsrFlow, 0u);
            EXPECT_EQ(s.fDsrSensitivity, 0u);
            EXPECT_EQ(s.fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
            EXPECT_EQ(s.fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
            EXPECT_EQ(s.fOutX, 0u);
            EXPECT_EQ(s.fInX, 0u);
            EXPECT_EQ(s.fErrorChar, 0u);
            EXPECT_EQ(s.fNull, 0u);
            EXPECT_EQ(s.fAbortOnError, 0u);
            EXPECT_EQ(s.EvtChar, 0);
            EXPECT_EQ(s.EofChar, 0);
            // SetCommState refuses equal XON and XOFF characters.
            EXPECT_NE(s.XonChar, s.XoffChar);
        }
    }
}

} // namespace
