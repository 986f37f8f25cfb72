#include "platform/driver_install.h"

#include "platform/wide_text_win32.h"

#include <windows.h>

#include <cfgmgr32.h>
#include <newdev.h>

namespace platform {

namespace {

// Whether the process runs with an administrator's full token (elevated, or an administrator without UAC).
bool Elevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size) &&
                          elevation.TokenIsElevated != 0;
    CloseHandle(token);
    return elevated;
}

} // namespace

bool NoDeviceSetupPending() {
    // Asked without waiting: a device still being installed is left alone until the next device change.
    return CMP_WaitNoPendingInstallEvents(0) == WAIT_OBJECT_0;
}

DriverInstall InstallPortDriver(const PortDriver& driver) {
    const std::wstring hardwareId = Widen(driver.hardwareId);
    const std::wstring inf = Widen(driver.infPath);
    if (hardwareId.empty() || inf.empty())
        return DriverInstall::Failed;
    // The system installs drivers only for an administrator's elevated process; the caller says so rather
    // than failing without a word.
    if (!Elevated())
        return DriverInstall::NeedsAdministrator;
    BOOL rebootRequired = FALSE;
    const DWORD flags = INSTALLFLAG_FORCE | (driver.canAsk ? 0 : INSTALLFLAG_NONINTERACTIVE);
    SetLastError(0);
    if (UpdateDriverForPlugAndPlayDevicesW(nullptr, hardwareId.c_str(), inf.c_str(), flags, &rebootRequired))
        return DriverInstall::Done;
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED)
        return DriverInstall::NeedsAdministrator;
    // The update can report failure while the system says nothing went wrong; that counts as done.
    return error == 0 ? DriverInstall::Done : DriverInstall::Failed;
}

} // namespace platform
