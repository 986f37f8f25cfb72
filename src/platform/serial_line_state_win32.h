#pragma once

#include <windows.h>

namespace platform {

// The device control block of a raw binary line, built from zero: whatever an earlier program left in the
// driver (DSR flow and sensitivity, lowered DTR or RTS, XON/XOFF, replacement characters) is not carried
// over. Of `driver`, the state GetCommState reported, only the CTS flow setting is kept, as on Linux.
// parity: NOPARITY, ODDPARITY, EVENPARITY; stopBits: ONESTOPBIT, ONE5STOPBITS, TWOSTOPBITS.
DCB RawLineState(const DCB& driver, DWORD baudRate, BYTE byteSize, BYTE parity, BYTE stopBits);

} // namespace platform
