#include "win32ui/app.h"

#include "win32ui/png_resource.h"
#include "win32ui/style_progress.h"
#include "win32ui/tool_dialog.h"
#include "window/window_layout.h"

#include <commctrl.h>

namespace {

CTORVAN_FIRMWARE_UPDATE_TOOLApp theApp;

// The main window's class: the system dialog class under the tool's name, which the dialog template names and
// a second copy looks for.
void RegisterWindowClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExA(instance, "#32770", &wc))
        return;
    wc.hInstance = instance;
    wc.lpszClassName = window::kWindowClassName;
    RegisterClassExA(&wc);
}

} // namespace

BOOL CTORVAN_FIRMWARE_UPDATE_TOOLApp::InitInstance() {
    // Unnamespaced, so one copy per logon session. The handle stays open for the process's life.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex)
            CloseHandle(mutex);
        if (HWND first = FindWindowA(window::kWindowClassName, nullptr)) {
            ShowWindow(first, SW_SHOW);
            SetForegroundWindow(first);
        }
        return FALSE;
    }
    HINSTANCE instance = GetModuleHandleW(nullptr);
    RegisterWindowClass(instance);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    Gdiplus::GdiplusStartupInput gdiplus;
    Gdiplus::GdiplusStartup(&m_gdiplusToken, &gdiplus, nullptr);
    StyleProgress::Register();
    {
        CTORVAN_FIRMWARE_UPDATE_TOOLDlg dialog;
        if (dialog.DoModal() == -1)
            m_nExitCode = 1;
    }
    // GDI+ stays started until the process ends, as every picture is gone with the window.
    return FALSE;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    theApp.InitInstance();
    return theApp.m_nExitCode;
}
