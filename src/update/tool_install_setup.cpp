#include "update/update_config.h"
#include "update/update_context.h"

#include "platform/installer_open.h"
#include "platform/network_state.h"
#include "platform/process_exit.h"

// The Windows hand-over: the shell opens the tool's installer, and the tool ends at once so that the
// installer can replace it.

UpdateSystemCalls DefaultUpdateSystemCalls() {
    return {platform::HasInternetConnection, nullptr, [] { platform::ExitProcessNow(0); }};
}

void CUpdateContext::InstallToolPackage() {
    const UpdateConfig config = LoadUpdateConfig(m_strAppFolder);
    const std::optional<ToolPackage> judged = ToolPackageStillInstallable(config);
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
