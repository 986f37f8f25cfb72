#include "update/install_helper.h"

#include "update/helper_exit.h"
#include "update/tool_package.h"
#include "update/update_config.h"

#include "settings/app_paths.h"
#include "settings/file_utils.h"
#include "settings/ini_reader.h"
#include "settings/program_locations.h"
#include "settings/version_info.h"

#include "platform/private_files.h"
#include "platform/privileged_start.h"
#include "platform/process_run.h"

#include <cstdint>
#include <optional>

namespace {

// Far above any tool package, far below what would fill root's disk.
constexpr std::uint64_t kMaxPackageBytes = 512ULL * 1024 * 1024;
constexpr std::uint64_t kMaxSignatureBytes = 1024 * 1024;

// The installation's publisher, trust anchor and version, when no one but root can have written them.
struct InstalledTrust {
    UpdateConfig config;
    VersionNumber version;
};

std::optional<InstalledTrust> LoadInstalledTrust(const std::string& folder) {
    const std::string settings = FixedPath(folder, kUpdateConfigFile);
    const std::string versionFile = FixedPath(folder, kToolVersionFile);
    if (!platform::OnlyOwnerMayChange(settings) || !platform::OnlyOwnerMayChange(versionFile))
        return std::nullopt;
    InstalledTrust trust;
    trust.config = LoadUpdateConfig(folder);
    if (!trust.config.trustAnchorPath.empty() && !platform::OnlyOwnerMayChange(trust.config.trustAnchorPath))
        return std::nullopt;
    std::string version;
    ReadIniString(versionFile, "Info", "Version", version);
    trust.version = ParseVersion(version);
    return trust;
}

ToolPackageVerdict CopyVerdict(platform::FileCopy copy) {
    return copy == platform::FileCopy::Missing ? ToolPackageVerdict::Missing : ToolPackageVerdict::Unreadable;
}

int InstallCopy(const InstallHelperSetup& setup, const InstalledTrust& trust, const std::string& package,
                const std::string& copy) {
    const platform::FileCopy copied = platform::CopyRegularFile(package, copy, kMaxPackageBytes);
    if (copied != platform::FileCopy::Copied)
        return HelperExitCode(CopyVerdict(copied));
    const std::optional<std::string> signature = ToolPackageSignature(package);
    if (!signature || platform::CopyRegularFile(*signature, copy + ".p7s", kMaxSignatureBytes) !=
                          platform::FileCopy::Copied)
        return HelperExitCode(ToolPackageVerdict::Unsigned);

    const ToolPackage judged = ExamineToolPackageFile(copy, trust.version, trust.config, nullptr);
    if (judged.verdict != ToolPackageVerdict::Installable)
        return HelperExitCode(judged.verdict);

    platform::RunOptions options;
    // The caller's standard output may be a JSON document; the package manager's report is no part of it.
    // Its input stays empty: nothing may stop to ask.
    options.outputToErrors = true;
    const platform::RunResult run =
        platform::RunProgram(setup.packageManager, {"install", "--yes", copy}, options);
    return run.end == platform::RunEnd::Exited && run.exitCode == 0 ? kHelperInstalled : kHelperInstallFailed;
}

} // namespace

int RunInstallHelper(const InstallHelperSetup& setup, const std::vector<std::string>& arguments) {
    // First of all, before the package manager can start: a Ctrl-C typed at the terminal after the password
    // must not cut it off halfway. Should it fail, the terminal's signals still end the helper, which is
    // no worse than before.
    platform::LeaveTerminalSession();
    platform::RestrictFilesAndSearchPath(setup.searchPath);
    if (arguments.size() != 1 || arguments[0].empty() || arguments[0].front() != '/')
        return kHelperCannotRun;
    if (setup.requireRoot && !platform::RunsAsRoot())
        return kHelperCannotRun;
    const std::optional<InstalledTrust> trust = LoadInstalledTrust(setup.installationFolder);
    if (!trust)
        return kHelperSettingsUnsafe;

    const std::string work = platform::MakePrivateFolder(setup.workFolder, "install-");
    if (work.empty())
        return kHelperCannotRun;
    const int code = InstallCopy(setup, *trust, arguments[0], work + "/" + FWTOOL_PACKAGE_NAME + ".deb");
    DeleteDirectoryTree(work);
    return code;
}
