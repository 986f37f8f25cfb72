#include "win32ui/app.h"

#include "platform/library_search.h"
#include "platform/wide_text_win32.h"
#include "win32ui/png_resource.h"
#include "win32ui/style_progress.h"
#include "win32ui/tool_dialog.h"
#include "window/window_layout.h"

#include <commctrl.h>
#include <objbase.h>

namespace {

CTORVAN_FIRMWARE_UPDATE_TOOLApp theApp;

// The main window's class: the system dialog class under the tool's name, which the dialog template names and
// a second copy looks for. Registered as a Unicode class, so the window is a Unicode window whatever the
// system's code page.
void RegisterWindowClass(HINSTANCE instance) {
    static const std::wstring name = platform::Widen(window::kWindowClassName);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    if (!GetClassInfoExW(nullptr, L"#32770", &wc))
        return;
    wc.hInstance = instance;
    wc.lpszClassName = name.c_str();
    RegisterClassExW(&wc);
}

} // namespace

BOOL CTORVAN_FIRMWARE_UPDATE_TOOLApp::InitInstance() {
    // Unnamespaced, so one copy per logon session. The handle stays open for the process's life.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, kMutexName);
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex)
            CloseHandle(mutex);
        if (HWND first = FindWindowW(platform::Widen(window::kWindowClassName).c_str(), nullptr)) {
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
    // The window's thread is a single-threaded apartment: the accessibility objects it hands to other
    // processes (the progress bar's, on WM_GETOBJECT) are marshalled through it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        CTORVAN_FIRMWARE_UPDATE_TOOLDlg dialog;
        if (dialog.DoModal() == -1)
            m_nExitCode = 1;
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    // GDI+ stays started until the process ends, as every picture is gone with the window.
    return FALSE;
}

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The delay-loaded libraries (the accessibility proxy, the update's WinINet and WinTrust) come from the
    // system's folder only, as the command line's do.
    platform::LoadLibrariesFromSystemOnly();
    theApp.InitInstance();
    return theApp.m_nExitCode;
}
