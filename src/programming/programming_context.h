#pragma once

#include "comm/com_comm.h"
#include "device/device_context.h"
#include "programming/device_ports.h"
#include "programming/program_failure.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace programming {
inline constexpr const char* kImageNameOnWire = "DOWNLOAD.BIN";
inline constexpr std::uint64_t kMaxImageSize = 983040;
inline constexpr std::size_t kBlockSize = 4096;
inline constexpr int kBlockResends = 3;
inline constexpr std::uint32_t kSwitchPauseMs = 1000;

// Exit codes of the job.
inline constexpr int kExitDone = 0; // unlocked; the transfer ran, successfully or not
inline constexpr int kExitImage = 1;
inline constexpr int kExitPort = 2;
inline constexpr int kExitUnlockNoAnswer = 3;
inline constexpr int kExitUnlockFailed = 4;
inline constexpr int kExitPrepare = 6;
inline constexpr int kExitStopped = 7; // the user ended the tool while the job ran
} // namespace programming

// The programming layer of the system context: the job that writes DOWNLOAD.bin into the device.
class CProgrammingContext : public virtual CDeviceContext {
public:
    CProgrammingContext() { m_comm.SetStopSignal(&m_stopSignal); }

    // The job, run on a worker thread while m_bJobRunning is 1; clears the flag on every path.
    int ProgramThread();
    // Opens the port of the job's device, wherever it is now; the cause when none could be opened.
    programming::ProgramFailure OpenDevicePort();
    // Each step names what failed in `failure` when it answers false.
    bool PrepareDevice(programming::ProgramFailure& failure);
    // Sends m_image, the image as the job read it at its start.
    bool TransferImage(programming::ProgramFailure& failure);
    // Sends the digest of the image the job read.
    bool VerifyImage(programming::ProgramFailure& failure);
    static std::string ComputeDigestText(const std::uint8_t* data, std::size_t length);

    // Location of the image file: m_strImageFile when set, else the program folder's.
    std::string ImageFilePath() const;
    // Reads and judges the image as the job's first step does (None, ImageUnreadable, ImageTooLarge or
    // ImageEmpty), for a front-end that refuses a bad image before it looks for a device. The job reads it
    // again when it starts.
    programming::ProgramFailure CheckImage() const;

    CComComm m_comm;
    std::vector<std::uint8_t> m_image;
    // An image the user named in place of the program folder's (the command line's --image); set before the
    // job starts.
    std::string m_strImageFile;
    // Size of the image the running job read; 0 until it has read one. For front-ends that show bytes.
    std::atomic<std::uint32_t> m_nImageSize{0};
    // MD5 text of that image; read once the job's worker has ended (a record of what was written).
    std::string m_strImageDigest;
    // What ended the last job; read once its worker has ended.
    programming::ProgramFailure m_lastFailure = programming::ProgramFailure::None;
    // The device to program (its instance identifier), for a front-end that chose one device among several;
    // set before the job starts. Empty: the device on the port discovery found.
    std::string m_strDeviceId;
    // After a job that ended with PortNotOpened: its device was on no port at the last attempt.
    std::atomic<bool> m_bDeviceMissing{false};

private:
    void Show(const char* key);
    // Shows the job's closing message in the message box as well, then closes the port and clears the job
    // flag; the exit code, or kExitStopped when a stop ended the job.
    int EndJob(int code, programming::ProgramFailure failure);
    bool StopRequested() const { return m_bStopRequested.load(); }
    // The device the running job programs; it is followed by its identifier across a mode switch.
    JobDevice m_jobDevice;
    void ClosePort() { m_comm.Port().Close(); }
};
