#include "update/update_context.h"

#include "platform/installer_open.h"
#include "platform/network_state.h"
#include "platform/process_exit.h"

// The Windows hand-over: the shell opens the tool's installer, and the tool ends at once so that the
// installer can replace it.

UpdateSystemCalls DefaultUpdateSystemCalls() {
    UpdateSystemCalls calls;
    calls.isConnected = platform::HasInternetConnection;
    calls.endProcess = [] { platform::ExitProcessNow(0); };
    return calls;
}

void CUpdateContext::InstallToolPackage() {
    const std::optional<ToolPackage> judged = ToolPackageStillInstallable(ToolPackageTrust());
    if (!judged)
        return;
    const ToolPackage& package = *judged;
    if (!platform::OpenInstaller(package.path)) {
        ShowStatus(InstallText(InstallOutcome::NotStarted, package.path), true);
        return;
    }
    if (m_systemCalls.endProcess)
        m_systemCalls.endProcess();
}
