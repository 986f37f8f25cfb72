#include "ui/tool_dialog.h"

// The window's reach into the subsystems below it.

int CTORVAN_FIRMWARE_UPDATE_TOOLDlg::DiscoverDevice() {
#ifdef FWTOOL_HAVE_DEVICE
    return FindDevicePort();
#else
    return 0;
#endif
}

int CTORVAN_FIRMWARE_UPDATE_TOOLDlg::InstallDriver() {
#ifdef FWTOOL_HAVE_DEVICE
    return InstallDeviceDriver();
#else
    return 0;
#endif
}

bool CTORVAN_FIRMWARE_UPDATE_TOOLDlg::CreateCommLog() {
    return true;
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::RunProgrammingJob() {
    m_bJobRunning = 0;
}

void CTORVAN_FIRMWARE_UPDATE_TOOLDlg::RunUpdateJob() {
    EnableJobButtons(true);
}
