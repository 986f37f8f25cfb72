#include "update/update_config.h"
#include "update/update_context.h"

#include "platform/network_state.h"
#include "platform/process_run.h"
#include "platform/tool_restart.h"

// The Linux hand-over: the system's package manager installs the tool's Debian package, and the new version
// is started through the launcher.

UpdateSystemCalls DefaultUpdateSystemCalls() {
    return {platform::HasInternetConnection, platform::RestartTool, nullptr};
}

void CUpdateContext::InstallToolPackage() {
    const UpdateConfig config = LoadUpdateConfig(m_strAppFolder);
    const std::optional<ToolPackage> judged = ToolPackageStillInstallable(config);
    if (!judged)
        return;
    const ToolPackage& package = *judged;
    const std::vector<std::string> command = InstallCommandFor(config.installCommand, package.path);
    if (command.empty()) {
        ShowStatus(ToolPackageText({ToolPackageVerdict::NotConfigured, package.path, {}}), true);
        return;
    }

    // The installer may ask for a password and take minutes; no other job starts meanwhile.
    EnableJobButtons(false);
    ShowStatus(InstallText(InstallOutcome::Installing, {}), false);
    platform::RunOptions options;
    options.stop = &m_stopSignal;
    options.inheritInput = true; // from a terminal, pkexec asks there
    const platform::RunResult run =
        platform::RunProgram(command.front(), {command.begin() + 1, command.end()}, options);
    // A stop leaves the installer to finish alone: a package manager cut off halfway is worse than either.
    if (m_bStopRequested)
        return;
    EnableJobButtons(true);
    if (run.end == platform::RunEnd::Exited && run.exitCode == 0) {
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
        return;
    }
    if (run.end == platform::RunEnd::NotFound || run.end == platform::RunEnd::NotStarted)
        ShowStatus(InstallText(InstallOutcome::NotStarted, command.front()), true);
    else
        ShowStatus(InstallText(InstallOutcome::Failed,
                               run.end == platform::RunEnd::Exited ? std::to_string(run.exitCode) : "-"),
                   true);
}
