#include "programming/programming_context.h"

#include "platform/file_system.h"
#include "settings/app_paths.h"
#include "settings/program_locations.h"

using namespace programming;

std::string CProgrammingContext::ImageFilePath() const {
    const std::string nested = FixedPath(m_strAppFolder, kNestedImageFile);
    return platform::PathExists(nested) ? nested : FixedPath(m_strAppFolder, kFlatImageFile);
}

void CProgrammingContext::Show(const char* key) {
    ShowStatus(GetLangText("ProgramInfo", key), false);
}

void CProgrammingContext::Report(const char* key) {
    // After a stop every failure is the stop's doing: nothing is said.
    if (!StopRequested())
        ShowStatus(GetLangText("ProgramInfo", key), true);
}

bool CProgrammingContext::OpenDevicePort() {
    return m_comm.Open(GetComPort());
}

int CProgrammingContext::ProgramThread() {
    m_comm.SetProgramFolder(m_strAppFolder);
    Show("Info_OpenDownloadFile");

    // Read once and kept: the blocks and the digest are made of exactly the bytes that were measured, even
    // when the file grows or is replaced meanwhile.
    const platform::BoundedRead read = platform::ReadFileUpTo(ImageFilePath(), kMaxImageSize, m_image);
    if (read != platform::BoundedRead::Done) {
        Report(read == platform::BoundedRead::TooLarge ? "Info_DownloadFileError"
                                                       : "Info_OpenDownloadFileFailed");
        return EndJob(kExitImage);
    }
    const auto size = static_cast<std::uint32_t>(m_image.size());

    m_nProgressCount = 0;
    if (IToolWindow* window = Window()) {
        const int range = static_cast<int>(size / kProgressUnit);
        if (range > 0)
            window->SetProgressRange(0, range);
        window->SetProgressPos(0);
    }

    if (StopRequested())
        return EndJob(kExitStopped);
    Show("Info_OpenPort");
    if (!OpenDevicePort()) {
        // The window may bring its buttons back while the box is still up.
        m_bJobRunning = 0;
        Report("Info_OpenPortFailed");
        return EndJob(kExitPort);
    }

    if (!PrepareDevice())
        return EndJob(kExitPrepare);
    if (StopRequested())
        return EndJob(kExitStopped);

    // Also when the preparation has already unlocked the device.
    const int unlock = m_comm.Unlock();
    if (unlock != 0) {
        ReportUnlockFailure(unlock);
        return EndJob(unlock == comm::kUnlockNoAnswer ? kExitUnlockNoAnswer : kExitUnlockFailed);
    }

    if (!StopRequested()) {
        Show("Info_FirmwareUpdating");
        if (TransferImage())
            Report("Info_FirmwareUpdateSuccess");
    }
    return EndJob(kExitDone);
}

void CProgrammingContext::ReportUnlockFailure(int unlock) {
    Report(unlock == comm::kUnlockNoAnswer ? "Info_CommunicationError" : "Info_CheckDataError");
}

int CProgrammingContext::EndJob(int code) {
    m_image.clear();
    m_image.shrink_to_fit();
    ClosePort();
    m_bJobRunning = 0;
    // A stop cuts the link's waits short, which looks like a silent device; that is not the device's fault.
    return StopRequested() ? kExitStopped : code;
}
