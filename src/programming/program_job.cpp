#include "programming/programming_context.h"

#include "platform/file_system.h"
#include "settings/app_paths.h"
#include "settings/program_locations.h"

using namespace programming;

namespace {

ProgramFailure ImageFailure(platform::BoundedRead read, const std::vector<std::uint8_t>& bytes) {
    switch (read) {
    case platform::BoundedRead::Done:
        return bytes.empty() ? ProgramFailure::ImageEmpty : ProgramFailure::None;
    case platform::BoundedRead::TooLarge:
        return ProgramFailure::ImageTooLarge;
    case platform::BoundedRead::Unreadable:
        break;
    }
    return ProgramFailure::ImageUnreadable;
}

} // namespace

std::string CProgrammingContext::ImageFilePath() const {
    if (!m_strImageFile.empty())
        return m_strImageFile;
    const std::string nested = FixedPath(m_strAppFolder, kNestedImageFile);
    return platform::PathExists(nested) ? nested : FixedPath(m_strAppFolder, kFlatImageFile);
}

ProgramFailure CProgrammingContext::CheckImage() const {
    std::vector<std::uint8_t> bytes;
    const platform::BoundedRead read = platform::ReadFileUpTo(ImageFilePath(), kMaxImageSize, bytes);
    return ImageFailure(read, bytes);
}

void CProgrammingContext::Show(const char* key) {
    ShowStatus(GetLangText(kProgramSection, key), false);
}

ProgramFailure CProgrammingContext::OpenDevicePort() {
    // The name others read (the window, the command line's messages) follows the device.
    CJobDevicePorts ports(
        m_jobDevice, [this] { return GetComPort(); }, [this](const std::string& port) { SetComPort(port); });
    const bool open = m_comm.Open(ports);
    m_bDeviceMissing = !open && ports.DeviceMissing();
    if (m_comm.TakeLogFailure())
        Show("Info_CreateLogFileError");
    if (open)
        return ProgramFailure::None;
    return ports.NotUnique() ? ProgramFailure::DeviceNotUnique : ProgramFailure::PortNotOpened;
}

int CProgrammingContext::ProgramThread() {
    m_comm.SetProgramFolder(m_strAppFolder);
    m_nImageSize = 0;
    m_strImageDigest.clear();
    m_lastFailure = ProgramFailure::None;
    m_bDeviceMissing = false;
    m_jobDevice = JobDevice{m_strDeviceId};
    Show("Info_OpenDownloadFile");

    // Read once and kept: the blocks and the digest are made of exactly the bytes that were measured, even
    // when the file grows or is replaced meanwhile.
    const platform::BoundedRead read = platform::ReadFileUpTo(ImageFilePath(), kMaxImageSize, m_image);
    if (const ProgramFailure image = ImageFailure(read, m_image); image != ProgramFailure::None)
        return EndJob(kExitImage, image);
    const auto size = static_cast<std::uint32_t>(m_image.size());
    m_nImageSize = size;
    m_strImageDigest = ComputeDigestText(m_image.data(), m_image.size());

    m_nProgressCount = 0;
    if (IToolWindow* window = Window()) {
        const int range = kProgrammingProgress.BarRange(size);
        if (range > 0)
            window->SetProgressRange(0, range);
        window->SetProgressPos(0);
    }

    if (StopRequested())
        return EndJob(kExitStopped, ProgramFailure::Stopped);
    Show("Info_OpenPort");
    if (const ProgramFailure open = OpenDevicePort(); open != ProgramFailure::None) {
        // The window may bring its buttons back while the box is still up.
        m_bJobRunning = 0;
        return EndJob(kExitPort, open);
    }

    ProgramFailure failure = ProgramFailure::None;
    if (!PrepareDevice(failure))
        return EndJob(kExitPrepare, failure);
    if (StopRequested())
        return EndJob(kExitStopped, ProgramFailure::Stopped);

    // Also when the preparation has already unlocked the device.
    failure = UnlockFailure(m_comm.Unlock());
    if (failure != ProgramFailure::None)
        return EndJob(failure == ProgramFailure::UnlockNoAnswer ? kExitUnlockNoAnswer : kExitUnlockFailed,
                      failure);

    if (StopRequested())
        return EndJob(kExitStopped, ProgramFailure::Stopped);
    Show("Info_FirmwareUpdating");
    // Once the device is unlocked the exit code no longer tells how the transfer went; the message does.
    TransferImage(failure);
    return EndJob(kExitDone, failure);
}

int CProgrammingContext::EndJob(int code, ProgramFailure failure) {
    // Once the line is gone, whatever the last exchange looked like, the device was taken away.
    if (IsDeviceFailure(failure) && m_comm.Port().LineLost())
        failure = ProgramFailure::DeviceDisconnected;
    // After a stop every failure is the stop's doing: nothing is said.
    m_lastFailure = StopRequested() ? ProgramFailure::Stopped : failure;
    const char* key = ProgramMessageKey(failure);
    if (key && !StopRequested())
        ShowStatus(GetLangText(kProgramSection, key), true);
    m_image.clear();
    m_image.shrink_to_fit();
    ClosePort();
    m_bJobRunning = 0;
    // A stop cuts the link's waits short, which looks like a silent device; that is not the device's fault.
    return StopRequested() ? kExitStopped : code;
}
