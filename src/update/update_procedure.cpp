#include "update/folder_merge.h"
#include "update/installer_signature.h"
#include "update/update_config.h"
#include "update/update_context.h"

#include "device/unzip.h"
#include "platform/desktop_open.h"
#include "platform/network_state.h"
#include "platform/process_exit.h"
#include "settings/app_paths.h"
#include "settings/file_utils.h"
#include "settings/program_locations.h"

struct UpdateStepTexts {
    const char* downloading;
    const char* downloadFailed;
    const char* downloaded;
    const char* unzipping;
    const char* unzipFailed;
    const char* unzipped;
    const char* updated;
    const char* newest;
    const char* noVersion;
};

namespace {

const UpdateStepTexts& ToolTexts();
const UpdateStepTexts& FirmwareTexts();

} // namespace

UpdateSystemCalls DefaultUpdateSystemCalls() {
    return {platform::HasInternetConnection, platform::OpenWithDesktop, [] { platform::ExitProcessNow(0); }};
}

std::int32_t UpdateThreadProc(CUpdateContext* window) {
    const std::int32_t result = window->QueryServer();
    if (window->m_bStopRequested)
        return result; // the tool is closing: no update starts and no message follows
    if (result == 0) {
        window->ShowQueryResult(0);
        window->m_bJobRunning = 1;
        window->RunUpdate();
        window->m_bJobRunning = 0;
        return 0;
    }
    window->EnableJobButtons(true);
    window->ShowQueryResult(result);
    return result;
}

void CUpdateContext::RunUpdate() {
    const std::string packages = FixedPath(m_strAppFolder, kPackagesFolder);
    if (DirectoryExists(packages))
        DeleteDirectoryTree(packages);

    // A close confirmed by the user ends the run at the next step, without summary or question.
    const bool toolDone = UpdateFirmwareTool(m_strDownloadUrl, packages);
    if (m_bStopRequested)
        return;
    const bool firmwareDone = UpdateFirmware(m_strDownloadUrl, packages);
    if (m_bStopRequested)
        return;

    std::string summary = "1. ";
    summary += StepSummary(ToolTexts(), toolDone, m_bToolIsNewest, m_nToolFailure, m_strToolVersion);
    summary += "\r\n2. ";
    summary += StepSummary(FirmwareTexts(), firmwareDone, m_bFirmwareIsNewest, m_nFirmwareFailure,
                           m_strFirmwareVersion);

    __TagPopupBoxInfo box = MakePopupInfo(1, summary);
    if (IToolWindow* window = Window())
        window->PopupBox(box);

    EnableJobButtons(true);

    std::string line;
    for (size_t i = 0; i < summary.size(); ++i) {
        if (summary.compare(i, 2, "\r\n") == 0) {
            line += ' ';
            ++i;
        } else {
            line += summary[i];
        }
    }
    ShowStatus(line, false);

    if (!toolDone || m_bToolIsNewest != 0)
        return;
    box.nType = 2;
    box.strText = GetLangText("WebInfo", "Info_WhetherInstallFrimwareToolNow");
    IToolWindow* window = Window();
    if (window && window->PopupBox(box) == 1)
        StartInstaller();
}

void CUpdateContext::StartInstaller() {
    const UpdateConfig config = LoadUpdateConfig(m_strAppFolder);
    if (!VerifyInstallerSignature(m_strInstallerPath, config.publisher, config.trustAnchorPath))
        return;
    if (m_systemCalls.openFile && m_systemCalls.openFile(m_strInstallerPath) && m_systemCalls.endProcess)
        m_systemCalls.endProcess();
}

std::string CUpdateContext::StepSummary(const UpdateStepTexts& texts, bool done, std::int32_t isNewest,
                                        std::int32_t failure, const std::string& versionText) const {
    if (done)
        return isNewest == 0 ? GetLangText("WebInfo", texts.updated) + "(" + versionText + ")"
                             : GetLangText("WebInfo", texts.newest);
    if (failure & FAIL_DOWNLOAD)
        return GetLangText("WebInfo", texts.downloadFailed);
    if (failure & FAIL_UNZIP)
        return GetLangText("WebInfo", texts.unzipFailed);
    if (failure & FAIL_NO_VERSION)
        return GetLangText("WebInfo", texts.noVersion);
    return {};
}

bool CUpdateContext::UpdateFirmwareTool(const std::string& downloadUrl, const std::string& packagesFolder) {
    if (!RunStep(ToolTexts(), false, m_toolVersionList, m_toolVersion, m_bToolIsNewest, m_nToolFailure,
                 m_strToolVersion, downloadUrl, packagesFolder))
        return false;
    if (m_bToolIsNewest == 0)
        m_strInstallerPath = FixedPath(m_strAppFolder, kInstallerFile);
    return true;
}

bool CUpdateContext::UpdateFirmware(const std::string& downloadUrl, const std::string& packagesFolder) {
    return RunStep(FirmwareTexts(), true, m_firmwareVersionList, m_firmwareVersion, m_bFirmwareIsNewest,
                   m_nFirmwareFailure, m_strFirmwareVersion, downloadUrl, packagesFolder);
}

bool CUpdateContext::RunStep(const UpdateStepTexts& texts, bool staged,
                             const std::vector<__TagSoftVersionInfo>& list, const VersionNumber& installed,
                             std::int32_t& isNewest, std::int32_t& failure, std::string& versionText,
                             const std::string& downloadUrl, const std::string& packagesFolder) {
    if (list.empty()) {
        failure = FAIL_NO_VERSION;
        return false;
    }
    __TagSoftVersionInfo chosen = list.front();
    if (list.size() > 1)
        SelectNewestVersion(list, chosen);
    const VersionNumber published = ParseVersion(chosen.versionNo);
    if (installed.IsSet() && installed >= published) {
        isNewest = 1;
        return true;
    }

    ShowStatus(GetLangText("WebInfo", texts.downloading), false);
    std::string path;
    if (!DownloadPackage(downloadUrl + std::to_string(chosen.versionDetailId), packagesFolder, path)) {
        failure = FAIL_DOWNLOAD;
        ShowStatus(GetLangText("WebInfo", texts.downloadFailed), false);
        return false;
    }
    ShowStatus(GetLangText("WebInfo", texts.downloaded), false);
    ShowStatus(GetLangText("WebInfo", texts.unzipping), false);

    bool unpacked = false;
    if (!staged) {
        unpacked = UnzipToFolder(path, packagesFolder);
    } else {
        // A failed unpack must leave the installed firmware and its version file as they are.
        const std::string staging = packagesFolder + kFirmwareStaging;
        if (DirectoryExists(staging))
            DeleteDirectoryTree(staging);
        unpacked = CreateDirectoryTree(staging) && UnzipToFolder(path, staging) &&
                   MergeFolderInto(staging, FixedPath(m_strAppFolder, kDownloadFolder));
        DeleteDirectoryTree(staging);
    }
    if (!unpacked) {
        failure = FAIL_UNZIP;
        ShowStatus(GetLangText("WebInfo", texts.unzipFailed), false);
        return false;
    }
    versionText = chosen.versionNo;
    ShowStatus(GetLangText("WebInfo", texts.unzipped), false);
    return true;
}

namespace {

const UpdateStepTexts& ToolTexts() {
    static const UpdateStepTexts texts{
        "Info_DownloadingFirmwareTool",       "Info_DownloadFirmwareToolFailed",
        "Info_DownloadFirmwareToolSuccessed", "Info_UnzipFirmwareTooling",
        "Info_UnzipFirmwareToolFailed",       "Info_UnzipFirmwareToolComplete",
        "Info_FirmwareToolUpdateComplete",    "Info_FirmwareToolIsNewest",
        "Info_CanNotGetFirmwareTool"};
    return texts;
}

const UpdateStepTexts& FirmwareTexts() {
    static const UpdateStepTexts texts{
        "Info_DownloadingFirmware",    "Info_DownloadFirmwareFailed", "Info_DownloadFirmwareSuccessed",
        "Info_UnzipFirmwareing",       "Info_UnzipFirmwareFailed",    "Info_UnzipFirmwareComplete",
        "Info_FirmwareUpdateComplete", "Info_FirmwareIsNewest",       "Info_CanNotGetFirmware"};
    return texts;
}

} // namespace
