#include "update/tool_package.h"

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/installer_trust.h"
#include "platform/path_separator.h"
#include "settings/program_locations.h"

#include <algorithm>
#include <string_view>

namespace {

// The installer's name within the packages folder.
std::string InstallerName() {
    const std::string_view location = kToolInstaller;
    return std::string(location.substr(location.rfind('/') + 1));
}

} // namespace

ToolPackage ExamineToolPackageFile(const std::string& path, const VersionNumber&, const UpdateConfig& config,
                                   const platform::StopSignal*) {
    const auto judged = [&](ToolPackageVerdict verdict) { return ToolPackage{verdict, path, {}}; };
    if (!platform::IsRegularFile(path))
        return judged(ToolPackageVerdict::Missing);
    // The system's trusted authorities stand in for the trust anchor; the publisher must still be named.
    if (config.publisher.empty())
        return judged(ToolPackageVerdict::NotConfigured);
    switch (platform::CheckInstallerTrust(path, config.publisher)) {
    case platform::InstallerTrust::Trusted:
        return judged(ToolPackageVerdict::Installable);
    case platform::InstallerTrust::Unsigned:
        return judged(ToolPackageVerdict::Unsigned);
    case platform::InstallerTrust::Untrusted:
    case platform::InstallerTrust::OtherPublisher:
        break;
    }
    return judged(ToolPackageVerdict::BadSignature);
}

bool OffersThisSystem(const std::vector<std::string>& names) {
    // The file system ignores case, and so does the installer's name here.
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return platform::EqualNoCase(name, InstallerName()); });
}

ToolPackage ExamineToolPackage(const std::string& folder, const VersionNumber& running,
                               const UpdateConfig& config, const platform::StopSignal* stop) {
    return ExamineToolPackageFile(folder + platform::PathSeparator() + InstallerName(), running, config,
                                  stop);
}
