#pragma once

#include "platform/folder_lock.h"
#include "platform/installer_trust.h"
#include "settings/settings_context.h"
#include "settings/version_info.h"
#include "update/tool_package.h"
#include "update/update_config.h"
#include "update/update_outcome.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Product type ids of the firmware-management service.
inline constexpr int PDT_TYPE_FIRMWARE = 385;
inline constexpr int PDT_TYPE_FIRMWARE_TOOL = 465;

// Result codes of the service conversation besides 0, the service's codes and the SOAP runtime's errors.
inline constexpr std::int32_t RESULT_DATA_ERROR = -65536;
inline constexpr std::int32_t RESULT_NO_NETWORK = -65537;
// The installation carries no usable signing key: nothing is sent.
inline constexpr std::int32_t RESULT_NOT_CONFIGURED = -65538;

// Failure of one update step, as the step members record it.
inline constexpr std::int32_t FAIL_DOWNLOAD = 2;
inline constexpr std::int32_t FAIL_UNZIP = 4;
inline constexpr std::int32_t FAIL_NO_VERSION = 8;

// What the update needs of the system beyond files and the network; tests replace these.
struct UpdateSystemCalls {
    std::function<bool()> isConnected;
    // Starts the newly installed tool in place of this process; returns only when that failed. Empty for a
    // front-end that does not restart (the user is told to start the tool again). Linux only.
    std::function<void()> restartTool;
    // Ends the tool at once with exit code 0 once the system's installer has started (Windows), for a
    // front-end that cannot end its run itself in time. Empty for one that ends its run when the worker has
    // returned (m_bInstallerStarted tells it why), as the command line does after writing its result.
    std::function<void()> endProcess;
    // Windows: the system's signature check of the held installer copy.
    std::function<platform::InstallerSignature(const platform::InstallerCopy&)> installerSignature;
    // The installation's own program folder, whose update settings name the publisher and trust anchor of
    // tool packages (Linux: the package's read-only master, never the user's copy); empty: the program
    // folder.
    std::string installationFolder;
    // Linux: the program that asks for an administrator (pkexec) and the installer helper it starts
    // (install_helper.h) with the package's path.
    std::string elevateProgram;
    std::string installHelper;
};
UpdateSystemCalls DefaultUpdateSystemCalls();

// The online update layer of the system context: the service conversation, the package download and the
// update procedure with the hand-over to a new installer. Runs on the update worker thread.
class CUpdateContext : public virtual CSettingsContext {
public:
    // Service conversation.
    std::int32_t QueryServer();
    std::int32_t QueryProductTypes();
    std::int32_t QueryVersionsForType(int pdtTypeId);
    std::int32_t QueryFirmwareVersions(int pdtTypeId, const std::string& language);
    // The status message for a result of QueryServer; nothing for RESULT_NO_NETWORK, already reported.
    void ShowQueryResult(std::int32_t result);

    // Package download; true when the whole body was written to path.
    bool DownloadPackage(const std::string& url, const std::string& folder, std::string& path);

    // Update procedure.
    void RunUpdate();
    // Holds the program folder for the steps that write it (Packages, Download, the hand-over), against
    // another copy's update, the window's or the command line's. False, with the user told, when another
    // copy holds it; nothing is written then.
    bool HoldProgramFolder(platform::FolderLock& lock);
    bool UpdateFirmwareTool(const std::string& downloadUrl, const std::string& packagesFolder);
    bool UpdateFirmware(const std::string& downloadUrl, const std::string& packagesFolder);
    // After the user agreed: hands the tool package to the system's installer (Linux: installs it and
    // restarts into the new version; Windows: opens the installer and ends the tool). Only a package that
    // still passes every check of ExamineToolPackage is handed over.
    void InstallToolPackage();

    // Why the product-type query of the last QueryServer could not reach the service or hear its answer;
    // its message says so after the outcome's text.
    platform::NetFailureCause m_serviceFailure;

    std::vector<SoftVersionInfo> m_toolVersionList;
    std::vector<SoftVersionInfo> m_firmwareVersionList;

    std::int32_t m_bToolIsNewest = 0;
    std::int32_t m_nToolFailure = 0;
    std::int32_t m_bFirmwareIsNewest = 0;
    std::int32_t m_nFirmwareFailure = 0;
    std::string m_strInstallerPath;
    // What the unpacked tool package offers this system; judged when the tool step has unpacked it.
    ToolPackage m_toolPackage;
    // The system's installer installed the tool package in this run.
    bool m_bToolInstalled = false;
    // The system's installer was started in this run, to replace the tool (Windows): the tool ends now.
    bool m_bInstallerStarted = false;
    // The tool version the last update found published for another system only; empty when none.
    std::string ToolVersionForOtherSystem() const;
    // Another copy was updating the program folder: this run wrote nothing.
    bool m_bFolderBusy = false;

    // The download in flight, for a front-end's progress line: the bytes its answer announces (0 while none
    // is under way) and those received so far.
    std::atomic<std::uint64_t> m_nDownloadTotal{0};
    std::atomic<std::uint64_t> m_nDownloadReceived{0};

    // Bounds on a stalled peer, so that an update never hangs. Tests shorten them.
    int m_nServiceConnectTimeoutSec = 10;
    int m_nServiceIoTimeoutSec = 30;
    int m_nDownloadConnectTimeoutMs = 3000;
    int m_nDownloadStallMs = 30000;
    // A body slower than this on average over any window ends the download, however often bytes come.
    int m_nDownloadMinBytesPerSec = 1024;
    int m_nDownloadRateWindowMs = 60000;

    UpdateSystemCalls m_systemCalls = DefaultUpdateSystemCalls();

    // One line of the update's summary, for a step that ended so.
    std::string StepSummary(UpdateProduct product, bool done, std::int32_t isNewest, std::int32_t failure,
                            const std::string& versionText) const;

private:
    void ShowQueryOutcome(QueryOutcome outcome, std::int32_t result);
    StepOutcome RunStep(UpdateProduct product, const std::vector<SoftVersionInfo>& list,
                        const VersionNumber& installed, std::string& versionText,
                        const std::string& downloadUrl, const std::string& packagesFolder);
    // Records the outcome in the step members and announces a failed download or unpack; true when the
    // product is up to date.
    bool EndStep(UpdateProduct product, StepOutcome outcome, std::int32_t& isNewest, std::int32_t& failure);
    void ShowStepProgress(UpdateProduct product, StepProgress progress);
    std::string InstallText(InstallOutcome outcome, const std::string& value) const;
    std::string ToolPackageText(const ToolPackage& package) const;
    // The settings that decide which tool packages are trusted (UpdateSystemCalls::installationFolder).
    UpdateConfig ToolPackageTrust() const;
    // The unpacked tool package in the packages folder, judged as this system installs tools.
    ToolPackage ExamineUnpackedToolPackage(const std::string& packagesFolder);
    // The tool package judged once more right before the hand-over (it may have changed while the question
    // was open); says why and gives nothing when it may no longer be handed over, or a stop came.
    std::optional<ToolPackage> ToolPackageStillInstallable(const UpdateConfig& config);
};

// The worker's entry: queries the service, then runs the update; returns the query's result.
std::int32_t UpdateThreadProc(CUpdateContext* window);
