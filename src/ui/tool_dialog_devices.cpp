#include "ui/tool_dialog.h"

#include <QSocketNotifier>

// Device changes announced by the system, read on the window's thread.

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
