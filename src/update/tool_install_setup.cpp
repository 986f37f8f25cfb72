#include "update/setup_installer.h"
#include "update/update_context.h"

#include "platform/installer_copy.h"
#include "platform/network_state.h"
#include "platform/process_exit.h"

// The Windows hand-over: the installer, copied alone into a folder of its own and held there, is judged on
// that copy and started from it; then the tool ends so that the installer can replace it.

UpdateSystemCalls DefaultUpdateSystemCalls() {
    UpdateSystemCalls calls;
    calls.isConnected = platform::HasInternetConnection;
    calls.endProcess = [] { platform::ExitProcessNow(0); };
    calls.installerSignature = platform::CheckInstallerSignature;
    return calls;
}

ToolPackage CUpdateContext::ExamineUnpackedToolPackage(const std::string& packagesFolder) {
    platform::InstallerCopy copy;
    return JudgeInstallerCopy(InstallerPathIn(packagesFolder), m_toolVersion, ToolPackageTrust(),
                              m_systemCalls.installerSignature, copy);
}

void CUpdateContext::InstallToolPackage() {
    // Judged again, on the copy that starts: the package may have changed while the question was open.
    platform::InstallerCopy copy;
    const ToolPackage package = JudgeInstallerCopy(m_toolPackage.path, m_toolVersion, ToolPackageTrust(),
                                                   m_systemCalls.installerSignature, copy);
    if (m_bStopRequested)
        return;
    if (package.verdict != ToolPackageVerdict::Installable) {
        ShowStatus(ToolPackageText(package), true);
        return;
    }
    if (!copy.Start()) {
        ShowStatus(InstallText(InstallOutcome::NotStarted, package.path), true);
        return;
    }
    m_bInstallerStarted = true;
    ShowStatus(InstallText(InstallOutcome::Started, package.detail), false);
    if (m_systemCalls.endProcess)
        m_systemCalls.endProcess();
}
