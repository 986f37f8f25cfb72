#pragma once

#include <windows.h>

// The application: one copy per logon session; a second start brings the first copy's window forward and
// ends. The first prepares the common controls and GDI+ and runs the main window as a modal dialog.
class CTORVAN_FIRMWARE_UPDATE_TOOLApp {
public:
    static constexpr char kMutexName[] = "TORVAN_FIRMWARE_UPDATE_TOOLApp_Mutex";

    // Always false: the process ends once it returns.
    BOOL InitInstance();

    ULONG_PTR m_gdiplusToken = 0;
};
