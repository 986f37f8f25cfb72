#pragma once

#include "settings/version_info.h"
#include "update/update_config.h"

#include <string>

namespace platform {
class StopSignal;
}

// What the unpacked tool package offers this system.
enum class ToolPackageVerdict {
    Installable,    // a signed Debian package of this tool, newer than the running one
    ForOtherSystem, // no Debian package (a Windows installer, say): the system's package manager updates us
    NotConfigured,  // no publisher or trust anchor is set: nothing can be checked, so nothing is installed
    Unsigned,       // no signature beside the package
    BadSignature,   // the signature does not verify, or is not the publisher's
    Unreadable,     // the package's fields cannot be read
    OtherProgram,   // a package of another name
    OtherArchitecture, // for another machine
    NotNewer,          // not newer than the running tool
    Missing,           // the package is gone (or is no regular file)
};

struct ToolPackage {
    ToolPackageVerdict verdict = ToolPackageVerdict::ForOtherSystem;
    std::string path;   // the Debian package examined
    std::string detail; // the name, architecture or version the verdict is about
};

// Looks for a Debian package of this tool among the files of the unpacked tool package (the folder's own
// files; ".deb" in any case) and judges it; with several, the first installable one in name order wins, else
// the first one's verdict stands.
ToolPackage ExamineToolPackage(const std::string& folder, const VersionNumber& running,
                               const UpdateConfig& config, const platform::StopSignal* stop);

// Judges one Debian package; its signature is `<path>.p7s` (any case of the suffix).
ToolPackage ExamineDebianPackage(const std::string& path, const VersionNumber& running,
                                 const UpdateConfig& config, const platform::StopSignal* stop);
