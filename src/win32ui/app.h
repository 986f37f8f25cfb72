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
    // The process's exit code: 1 when the main window could not be made (no desktop to show it on), so that
    // whoever started the tool does not take that for a run that ended as asked.
    int m_nExitCode = 0;
};
