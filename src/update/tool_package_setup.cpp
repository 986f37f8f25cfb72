#include "update/setup_installer.h"
#include "update/tool_package.h"

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/file_version.h"
#include "platform/path_separator.h"
#include "settings/program_locations.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// The installer's name within the packages folder.
std::string InstallerName() {
    const std::string_view location = kToolInstaller;
    return std::string(location.substr(location.rfind('/') + 1));
}

// A SHA-256 thumbprint as the signature check gives it (upper-case hexadecimal), from the settings' text with
// blanks or colons between the digits, as certificate viewers show them; empty when it is no such thumbprint.
std::string Thumbprint(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c == ' ' || c == ':')
            continue;
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return {};
        digits += platform::AsciiToUpper(c);
    }
    return digits.size() == 64 ? digits : std::string();
}

std::string VersionText(const platform::FileVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

} // namespace

std::string InstallerPathIn(const std::string& folder) {
    return folder + platform::PathSeparator() + InstallerName();
}

bool PublisherPinned(const UpdateConfig& config) {
    return !Thumbprint(config.publisherThumbprint).empty() || !Thumbprint(config.publisherRoot).empty();
}

bool SignedByPublisher(const platform::InstallerSignature& signature, const UpdateConfig& config) {
    if (signature.trust != platform::InstallerTrust::Trusted || signature.chainSha256.empty() ||
        signature.signerName != config.publisher)
        return false;
    const std::string signer = Thumbprint(config.publisherThumbprint);
    const std::string root = Thumbprint(config.publisherRoot);
    return (!signer.empty() && platform::EqualNoCase(signature.chainSha256.front(), signer)) ||
           (!root.empty() && platform::EqualNoCase(signature.chainSha256.back(), root));
}

ToolPackage JudgeInstallerCopy(const std::string& path, const VersionNumber& running,
                               const UpdateConfig& config, const InstallerSignatureCheck& check,
                               platform::InstallerCopy& copy) {
    const auto judged = [&](ToolPackageVerdict verdict, std::string detail = {}) {
        return ToolPackage{verdict, path, std::move(detail)};
    };
    if (!platform::IsRegularFile(path))
        return judged(ToolPackageVerdict::Missing);
    // The system's trusted authorities stand in for the trust anchor; the publisher must still be named, and
    // by more than a name anyone can put in a certificate.
    if (config.publisher.empty() || !PublisherPinned(config))
        return judged(ToolPackageVerdict::NotConfigured);
    if (!copy.Make(path))
        return judged(ToolPackageVerdict::Unreadable);

    const platform::InstallerSignature signature = check ? check(copy) : platform::InstallerSignature{};
    if (signature.trust == platform::InstallerTrust::Unsigned)
        return judged(ToolPackageVerdict::Unsigned);
    if (!SignedByPublisher(signature, config))
        return judged(ToolPackageVerdict::BadSignature);

    // Read from the copy, which the held handle keeps as it was checked.
    const std::optional<platform::FileVersion> version = platform::ReadFileVersion(copy.Path());
    if (!version)
        return judged(ToolPackageVerdict::Unreadable);
    if (!platform::EqualNoCase(version->productName, kInstallerProductName))
        return judged(ToolPackageVerdict::OtherProgram, version->productName);
    const VersionNumber offered{version->major, version->minor, version->patch};
    if (running.IsSet() && offered <= running)
        return judged(ToolPackageVerdict::NotNewer, VersionText(*version));
    return judged(ToolPackageVerdict::Installable, VersionText(*version));
}

ToolPackage ExamineToolPackageFile(const std::string& path, const VersionNumber& running,
                                   const UpdateConfig& config, const platform::StopSignal*) {
    // Judged as the hand-over judges it; the copy goes again at once.
    platform::InstallerCopy copy;
    return JudgeInstallerCopy(path, running, config, platform::CheckInstallerSignature, copy);
}

bool OffersThisSystem(const std::vector<std::string>& names) {
    // The file system ignores case, and so does the installer's name here.
    return std::any_of(names.begin(), names.end(),
                       [](const std::string& name) { return platform::EqualNoCase(name, InstallerName()); });
}

ToolPackage ExamineToolPackage(const std::string& folder, const VersionNumber& running,
                               const UpdateConfig& config, const platform::StopSignal* stop) {
    return ExamineToolPackageFile(InstallerPathIn(folder), running, config, stop);
}
