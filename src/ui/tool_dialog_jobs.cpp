#include "ui/tool_dialog.h"

#include <QSocketNotifier>

// The window's reach into the subsystems below it.

int CTORVAN_FIRMWARE_UPDATE_TOOLDlg::DiscoverDevice() {
    return FindDevicePort();
}

int CTORVAN_FIRMWARE_UPDATE_TOOLDlg::InstallDriver() {
    return InstallDeviceDriver();
}

bool CTORVAN_FIRMWARE_UPDATE_TOOLDlg::CreateCommLog() {
    return m_comm.CreateLog();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::RunProgrammingJob() {
    ProgramThread();
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::RunUpdateJob() {
    UpdateThreadProc(this);
}

bool CTORVAN_FIRMWARE_UPDATE_TOOLDlg::WatchDeviceChanges() {
    if (m_pMonitor)
        return true;
    auto monitor = std::make_unique<platform::DeviceMonitor>();
    if (!monitor->Start())
        return false;
    m_pMonitor = std::move(monitor);
    // Read on the window's thread, so discovery never runs beside the window's other handlers.
    m_pMonitorNotifier = new QSocketNotifier(m_pMonitor->Fd(), QSocketNotifier::Read, this);
    connect(m_pMonitorNotifier, &QSocketNotifier::activated, this, [this] {
        if (m_pMonitor->DrainChanges())
            OnDeviceChange();
    });
    return true;
}
