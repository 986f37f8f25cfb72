/*
 * Carries out one update run: a query to the service, then the tool step, the firmware step, a
 * summary and, where it applies, the offer to install. UpdateThreadProc starts RunUpdate only on
 * query result 0; RunUpdate holds the program folder's lock and clears the packages folder before
 * either step. Both steps share RunStep, which picks, downloads and unpacks a version, and
 * EndStep, which turns the outcome into the member flags that StepSummary reads afterwards. The
 * stop flag is tested between the stages, so a closing tool starts no further step.
 */
#include "update/folder_merge.h"
#include "update/update_config.h"
#include "update/update_context.h"

#include "device/unzip.h"
#include "platform/directory_handle.h"
#include "platform/file_system.h"
#include "platform/path_separator.h"
#include "settings/app_paths.h"
#include "settings/file_utils.h"
#include "settings/program_locations.h"

namespace {

// Best effort: without the record a later check only offers the version again.
void RecordToolForOtherSystem(const std::string& packagesFolder, const std::string& version) {
    // The version is committed only when the file was created and the write succeeded; otherwise
    // the output is discarded, so that a partial version is not kept as the record.
    platform::OutputFile out;
    if (platform::DirectoryHandle::OpenNoFinalLink(packagesFolder)
            .CreateOutputFile(kToolForOtherSystem, out) &&
        out.Write(version.data(), version.size()))
        out.Commit(false);
    else
        out.Discard();
}

// The failed outcomes and the step members' codes for them, in the order the summary tests the codes.
constexpr struct {
    // Read in both directions: EndStep looks up the code for an outcome, StepSummary the outcome
    // for a code. StepSummary tests with a bitwise and, and the first match wins.
    StepOutcome outcome;
    std::int32_t code;
} kFailureCodes[] = {
    {StepOutcome::DownloadFailed, FAIL_DOWNLOAD},
    {StepOutcome::UnzipFailed, FAIL_UNZIP},
    {StepOutcome::NoVersion, FAIL_NO_VERSION},
};

} // namespace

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
    // Needed only on this path: after a successful query RunUpdate enables the buttons itself,
    // either when the folder is busy or once the summary has been shown.
    window->EnableJobButtons(true);
    window->ShowQueryResult(result);
    return result;
}

// On failure this has already enabled the buttons and told the user, so the caller only has to
// return. The lock object belongs to the caller, whose scope decides how long it lives.
bool CUpdateContext::HoldProgramFolder(platform::FolderLock& lock) {
    m_bFolderBusy = !lock.TryLock(m_strAppFolder);
    if (!m_bFolderBusy)
        return true;
    EnableJobButtons(true);
    ShowStatus(GetLangText("WebInfo", "Info_UpdateRunningElsewhere"), true);
    return false;
}

void CUpdateContext::RunUpdate() {
    // Declared at function level so that it spans both steps, the summary and the install
    // question.
    platform::FolderLock folder;
    if (!HoldProgramFolder(folder))
        return;
    // Removing the folder also drops the record of a tool for another system, which lives in it;
    // UpdateFirmwareTool writes it anew if the verdict is the same again.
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
    summary += StepSummary(UpdateProduct::Tool, toolDone, m_bToolIsNewest, m_nToolFailure, m_strToolVersion);
    summary += "\r\n2. ";
    summary += StepSummary(UpdateProduct::Firmware, firmwareDone, m_bFirmwareIsNewest, m_nFirmwareFailure,
                           m_strFirmwareVersion);

    PopupBoxInfo box = MakePopupInfo(1, summary);
    if (IToolWindow* window = Window())
        window->PopupBox(box);

    EnableJobButtons(true);

    // The status line takes the summary on one line: "1. A\r\n2. B" becomes "1. A 2. B". The extra
    // step of the index passes the line feed.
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

    // Only a package this system can install is offered; the summary said why any other is not.
    if (!toolDone || m_bToolIsNewest != 0 || m_toolPackage.verdict != ToolPackageVerdict::Installable)
        return;
    // The summary's box is reused with another type and text. Without a window there is no
    // question and no installation, and only the answer 1 starts it.
    box.nType = 2;
    box.strText = GetLangText("WebInfo", "Info_WhetherInstallFrimwareToolNow");
    IToolWindow* window = Window();
    if (window && window->PopupBox(box) == 1)
        InstallToolPackage();
}

// Not for an Installable package, which has no key; both callers test the verdict first.
std::string CUpdateContext::ToolPackageText(const ToolPackage& package) const {
    // These two are about the version the service published, the others about what the package says.
    const bool published = package.verdict == ToolPackageVerdict::ForOtherSystem ||
                           package.verdict == ToolPackageVerdict::NotConfigured;
    return WithValue(GetLangText(kStepSection, ToolPackageKey(package.verdict)),
                     published ? m_strToolVersion : package.detail);
}

UpdateConfig CUpdateContext::ToolPackageTrust() const {
    const std::string& folder = m_systemCalls.installationFolder;
    return LoadUpdateConfig(folder.empty() ? m_strAppFolder : folder);
}

// Examines the file again instead of relying on the verdict from the unpack, as the file may have
// changed since. An empty result means either a stop, which stays silent, or a refusal, which the
// status line has explained. m_toolPackage keeps its earlier verdict, so use the package returned.
std::optional<ToolPackage> CUpdateContext::ToolPackageStillInstallable(const UpdateConfig& config) {
    ToolPackage package = ExamineToolPackageFile(m_toolPackage.path, m_toolVersion, config, &m_stopSignal);
    if (m_bStopRequested)
        return std::nullopt;
    if (package.verdict != ToolPackageVerdict::Installable) {
        ShowStatus(ToolPackageText(package), true);
        return std::nullopt;
    }
    return package;
}

std::string CUpdateContext::InstallText(InstallOutcome outcome, const std::string& value) const {
    return WithValue(GetLangText(kStepSection, InstallOutcomeKey(outcome)), value);
}

std::string CUpdateContext::StepSummary(UpdateProduct product, bool done, std::int32_t isNewest,
                                        std::int32_t failure, const std::string& versionText) const {
    const auto text = [&](StepOutcome outcome) {
        return GetLangText(kStepSection, StepOutcomeKey(product, outcome));
    };
    // Must come before the general case: RunStep also reports Updated for a package it left
    // packed. The isNewest test matters because m_toolPackage is examined only when a newer
    // version was fetched.
    if (done && isNewest == 0 && product == UpdateProduct::Tool &&
        m_toolPackage.verdict != ToolPackageVerdict::Installable)
        return ToolPackageText(m_toolPackage);
    if (done)
        return isNewest == 0 ? text(StepOutcome::Updated) + "(" + versionText + ")"
                             : text(StepOutcome::AlreadyNewest);
    for (const auto& failed : kFailureCodes)
        if (failure & failed.code)
            return text(failed.outcome);
    // Reached when the step failed without a known code; the summary line then holds just its
    // number.
    return {};
}

bool CUpdateContext::UpdateFirmwareTool(const std::string& downloadUrl, const std::string& packagesFolder) {
    // Reset before the step, so that a package from an earlier run cannot be offered when this one
    // fails or finds nothing newer.
    m_toolPackage = {};
    m_bToolInstalled = false;
    m_bInstallerStarted = false;
    const StepOutcome outcome = RunStep(UpdateProduct::Tool, m_toolVersionList, m_toolVersion,
                                        m_strToolVersion, downloadUrl, packagesFolder);
    if (!EndStep(UpdateProduct::Tool, outcome, m_bToolIsNewest, m_nToolFailure))
        return false;
    if (m_bToolIsNewest == 0) {
        // Judged as this system installs tools: its summary line says why a package is not taken.
        m_toolPackage = ExamineUnpackedToolPackage(packagesFolder);
        m_strInstallerPath = m_toolPackage.path;
        if (m_toolPackage.verdict == ToolPackageVerdict::ForOtherSystem)
            RecordToolForOtherSystem(packagesFolder, m_strToolVersion);
    }
    return true;
}

// Empty when the record cannot be read or is longer than 256 bytes; exactly 256 still passes.
std::string CUpdateContext::ToolVersionForOtherSystem() const {
    std::string version;
    const std::string record =
        FixedPath(m_strAppFolder, kPackagesFolder) + platform::PathSeparator() + kToolForOtherSystem;
    if (!platform::ReadWholeFile(record, version) || version.size() > 256)
        return {};
    return version;
}

bool CUpdateContext::UpdateFirmware(const std::string& downloadUrl, const std::string& packagesFolder) {
    const StepOutcome outcome = RunStep(UpdateProduct::Firmware, m_firmwareVersionList, m_firmwareVersion,
                                        m_strFirmwareVersion, downloadUrl, packagesFolder);
    return EndStep(UpdateProduct::Firmware, outcome, m_bFirmwareIsNewest, m_nFirmwareFailure);
}

// Returns true when the step needs no failure text, which includes AlreadyNewest. The two
// references are written only for their own outcomes and otherwise keep the value they came with.
bool CUpdateContext::EndStep(UpdateProduct product, StepOutcome outcome, std::int32_t& isNewest,
                             std::int32_t& failure) {
    if (outcome == StepOutcome::Updated)
        return true;
    if (outcome == StepOutcome::AlreadyNewest) {
        isNewest = 1;
        return true;
    }
    for (const auto& failed : kFailureCodes)
        if (failed.outcome == outcome)
            failure = failed.code;
    // Without a version nothing was tried: only the summary says so.
    if (outcome != StepOutcome::NoVersion)
        ShowStatus(GetLangText(kStepSection, StepOutcomeKey(product, outcome)), false);
    return false;
}

void CUpdateContext::ShowStepProgress(UpdateProduct product, StepProgress progress) {
    ShowStatus(GetLangText(kStepSection, StepProgressKey(product, progress)), false);
}

// versionText is set only together with Updated, so other outcomes leave it alone.
StepOutcome CUpdateContext::RunStep(UpdateProduct product, const std::vector<SoftVersionInfo>& list,
                                    const VersionNumber& installed, std::string& versionText,
                                    const std::string& downloadUrl, const std::string& packagesFolder) {
    if (list.empty())
        return StepOutcome::NoVersion;
    SoftVersionInfo chosen = list.front();
    if (list.size() > 1)
        SelectNewestVersion(list, chosen);
    // An equal version counts as newest, so 1.2 installed against 1.2 published downloads nothing.
    // When the installed version is not set, whatever is published is fetched.
    const VersionNumber published = ParseVersion(chosen.versionNo);
    if (installed.IsSet() && installed >= published)
        return StepOutcome::AlreadyNewest;

    ShowStepProgress(product, StepProgress::Downloading);
    std::string path;
    if (!DownloadPackage(downloadUrl + std::to_string(chosen.versionDetailId), packagesFolder, path))
        return StepOutcome::DownloadFailed;
    ShowStepProgress(product, StepProgress::Downloaded);

    // A tool package for another system (a Windows installer on Linux) is not unpacked at all, nor is an
    // unpack announced; the tool step then finds nothing this system installs and says so.
    std::vector<std::string> names;
    const bool listed = product == UpdateProduct::Tool && ListZipFileNames(path, names);
    if (listed && !OffersThisSystem(names)) {
        versionText = chosen.versionNo;
        return StepOutcome::Updated;
    }
    ShowStepProgress(product, StepProgress::Unzipping);
    bool unpacked = false;
    if (product == UpdateProduct::Tool) {
        // A tool archive whose names could not be listed ends as UnzipFailed without an attempt to
        // unpack it.
        unpacked = listed && UnzipToFolder(path, packagesFolder);
    } else {
        // A failed unpack must leave the installed firmware and its version file as they are.
        const std::string staging = packagesFolder + kFirmwareStaging;
        if (DirectoryExists(staging))
            DeleteDirectoryTree(staging);
        // The order protects the installed firmware: the merge runs only after the whole archive
        // was unpacked into staging. Staging is emptied beforehand so that leftovers are not
        // merged, and removed whether or not this succeeded.
        unpacked = CreateDirectoryTree(staging) && UnzipToFolder(path, staging) &&
                   MergeFolderInto(staging, FixedPath(m_strAppFolder, kDownloadFolder));
        DeleteDirectoryTree(staging);
    }
    if (!unpacked)
        return StepOutcome::UnzipFailed;
    versionText = chosen.versionNo;
    ShowStepProgress(product, StepProgress::Unzipped);
    return StepOutcome::Updated;
}
