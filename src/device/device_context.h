#pragma once

#include "platform/driver_install.h"
#include "settings/settings_context.h"

#include <cstdint>
#include <mutex>
#include <string>

// The device layer of the system context: what the last discovery found, and the driver installation.
// Discovery runs on the window's thread; the programming job copies the port name whenever it opens the
// port, so the name is only ever read or replaced under its lock.
class CDeviceContext : public virtual CSettingsContext {
public:
    // 1 when a port was found (and the port name set), 0 otherwise.
    int FindDevicePort();
    // 1 when the driver was bound to the device, 0 otherwise.
    int InstallDeviceDriver();

    std::string GetComPort() const {
        std::lock_guard lock(m_comPortMutex);
        return m_strComPort;
    }
    void SetComPort(std::string port) {
        std::lock_guard lock(m_comPortMutex);
        m_strComPort = std::move(port);
    }

    std::int32_t m_bDeviceSeen = 0;
    std::string m_strHardwareId;
    // Someone can answer what the system's driver installation asks; a front-end without anyone to ask
    // (a script's command line) clears it.
    bool m_bDriverCanAsk = true;
    // How the last driver installation that reached the system ended.
    platform::DriverInstall m_lastDriverInstall = platform::DriverInstall::Failed;
    // The interface is attached without its port, and only an administrator can install its driver.
    bool DriverNeedsAdministrator() const {
        return m_bDeviceSeen != 0 && m_lastDriverInstall == platform::DriverInstall::NeedsAdministrator;
    }

protected:
    // Whether no device is still being set up by the system; the driver is only bound when none is.
    virtual bool IsInstallQueueEmpty() { return platform::NoDeviceSetupPending(); }

private:
    mutable std::mutex m_comPortMutex;
    std::string m_strComPort;
};
