#include "update/helper_exit.h"
#include "update/update_context.h"

#include "platform/network_state.h"
#include "platform/process_run.h"
#include "platform/tool_restart.h"

// The Linux hand-over: the installer helper, started through pkexec, copies the package, judges the copy as
// this tool judged the package and has the system's package manager install it; the new version is started
// through the launcher.

UpdateSystemCalls DefaultUpdateSystemCalls() {
    UpdateSystemCalls calls;
    calls.isConnected = platform::HasInternetConnection;
    calls.restartTool = platform::RestartTool;
    calls.installationFolder = FWTOOL_INSTALLATION_FOLDER;
    calls.elevateProgram = "/usr/bin/pkexec";
    calls.installHelper = FWTOOL_INSTALL_HELPER;
    return calls;
}

ToolPackage CUpdateContext::ExamineUnpackedToolPackage(const std::string& packagesFolder) {
    return ExamineToolPackage(packagesFolder, m_toolVersion, ToolPackageTrust(), &m_stopSignal);
}

void CUpdateContext::InstallToolPackage() {
    // Judged here first, so that a package the helper would refuse is refused without asking for a password.
    const std::optional<ToolPackage> judged = ToolPackageStillInstallable(ToolPackageTrust());
    if (!judged)
        return;
    const ToolPackage& package = *judged;

    // The password question may stay open for minutes; no other job starts meanwhile.
    EnableJobButtons(false);
    ShowStatus(InstallText(InstallOutcome::Installing, {}), false);
    platform::RunOptions options;
    options.stop = &m_stopSignal;
    // From a terminal, pkexec asks there, so it runs in the terminal's foreground job and reads it: a Ctrl-C
    // during the question cancels it, and nothing is installed. Once the password is given, the helper leaves
    // the terminal's session, and neither a Ctrl-C nor this tool's stop reaches it or the package manager.
    options.inheritInput = true;
    const platform::RunResult run = platform::RunProgram(
        m_systemCalls.elevateProgram, {m_systemCalls.installHelper, package.path}, options);
    // A stop leaves the helper to finish alone: a package manager cut off halfway is worse than either.
    if (m_bStopRequested)
        return;
    EnableJobButtons(true);
    if (run.end == platform::RunEnd::NotFound || run.end == platform::RunEnd::NotStarted) {
        ShowStatus(InstallText(InstallOutcome::NotStarted, m_systemCalls.elevateProgram), true);
        return;
    }
    if (run.end != platform::RunEnd::Exited) {
        ShowStatus(InstallText(InstallOutcome::Failed, "-"), true);
        return;
    }
    if (const std::optional<ToolPackageVerdict> refused = HelperRefusal(run.exitCode)) {
        // The helper judged its own copy; what it says of the package is what this tool saw, unless the
        // package was changed meanwhile.
        ShowStatus(ToolPackageText({*refused, package.path, package.detail}), true);
        return;
    }
    if (run.exitCode != kHelperInstalled) {
        ShowStatus(InstallText(InstallOutcome::Failed, std::to_string(run.exitCode)), true);
        return;
    }
    m_bToolInstalled = true;
    if (m_systemCalls.restartTool) {
        PopupBoxInfo box = MakePopupInfo(1, InstallText(InstallOutcome::Installed, package.detail));
        if (IToolWindow* window = Window())
            window->PopupBox(box);
        if (m_bStopRequested)
            return;
        m_systemCalls.restartTool();
    }
    ShowStatus(InstallText(InstallOutcome::RestartByHand, package.detail), true);
}
