#include "programming/programming_context.h"

#include "platform/file_system.h"
#include "settings/app_paths.h"

#include <fstream>

using namespace programming;

std::string CProgrammingContext::ImageFilePath() const {
    const std::string nested = FixedPath(m_strAppFolder, kNestedImageFile);
    return platform::PathExists(nested) ? nested : FixedPath(m_strAppFolder, kFlatImageFile);
}

void CProgrammingContext::Show(const char* key) {
    ShowStatus(GetLangText("ProgramInfo", key), false);
}

void CProgrammingContext::Report(const char* key) {
    ShowStatus(GetLangText("ProgramInfo", key), true);
}

bool CProgrammingContext::OpenDevicePort() {
    return m_comm.Open(GetComPort());
}

int CProgrammingContext::ProgramThread() {
    m_comm.SetProgramFolder(m_strAppFolder);
    const std::string imagePath = ImageFilePath();
    Show("Info_OpenDownloadFile");

    // A folder of that name cannot be read as the image, although the system lets it be opened.
    std::ifstream image;
    if (platform::IsRegularFile(imagePath))
        image.open(imagePath, std::ios::binary | std::ios::ate);
    if (!image.is_open()) {
        Report("Info_OpenDownloadFileFailed");
        m_bJobRunning = 0;
        return kExitImage;
    }
    const std::streamoff end = image.tellg();
    image.close();
    // Measured in full width: a file beyond 4 GiB must not pass as a small one.
    if (end < 0 || static_cast<std::uint64_t>(end) > kMaxImageSize) {
        Report("Info_DownloadFileError");
        m_bJobRunning = 0;
        return kExitImage;
    }
    const auto size = static_cast<std::uint32_t>(end);

    m_nProgressCount = 0;
    if (IToolWindow* window = Window()) {
        const int range = static_cast<int>(size / kProgressUnit);
        if (range > 0)
            window->SetProgressRange(0, range);
        window->SetProgressPos(0);
    }

    if (StopRequested()) {
        m_bJobRunning = 0;
        return kExitStopped;
    }
    Show("Info_OpenPort");
    if (!OpenDevicePort()) {
        // The window may bring its buttons back while the box is still up.
        m_bJobRunning = 0;
        if (!StopRequested())
            Report("Info_OpenPortFailed");
        return StopRequested() ? kExitStopped : kExitPort;
    }

    if (!PrepareDevice()) {
        m_bJobRunning = 0;
        ClosePort();
        return StopRequested() ? kExitStopped : kExitPrepare;
    }
    if (StopRequested()) {
        m_bJobRunning = 0;
        ClosePort();
        return kExitStopped;
    }

    // Also when the preparation has already unlocked the device.
    const int unlock = m_comm.Unlock();
    if (unlock != 0) {
        Report(unlock == comm::kUnlockNoAnswer ? "Info_CommunicationError" : "Info_CheckDataError");
        m_bJobRunning = 0;
        ClosePort();
        return unlock == comm::kUnlockNoAnswer ? kExitUnlockNoAnswer : kExitUnlockFailed;
    }

    if (!StopRequested()) {
        Show("Info_FirmwareUpdating");
        if (TransferImage())
            Report("Info_FirmwareUpdateSuccess");
    }
    m_bJobRunning = 0;
    ClosePort();
    return StopRequested() ? kExitStopped : kExitDone;
}
