#pragma once

#include "settings/version_info.h"
#include "update/update_config.h"

#include <optional>
#include <string>
#include <vector>

namespace platform {
class StopSignal;
}

// What the unpacked tool package offers this system. Linux installs a signed Debian package of this tool
// (tool_package.cpp), Windows the installer FIRMWARETOOL_setup.exe with the publisher's Authenticode
// signature (tool_package_setup.cpp); the build takes the one of its system.
enum class ToolPackageVerdict {
    Installable,    // what this system installs: signed by the publisher (Linux: and newer than this tool)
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
    std::string path;   // the package (Linux) or installer (Windows) examined
    std::string detail; // the name, architecture or version the verdict is about
};

// Looks in the unpacked tool package for what this system installs and judges it. Linux: a Debian package
// of this tool among the folder's own files (".deb" in any case); with several, the first installable one in
// name order wins, else the first one's verdict stands. Windows: FIRMWARETOOL_setup.exe.
ToolPackage ExamineToolPackage(const std::string& folder, const VersionNumber& running,
                               const UpdateConfig& config, const platform::StopSignal* stop);

// Judges one package or installer again, as ExamineToolPackage did. Linux: its signature is `<path>.p7s`
// (any case of the suffix).
ToolPackage ExamineToolPackageFile(const std::string& path, const VersionNumber& running,
                                   const UpdateConfig& config, const platform::StopSignal* stop);

// Whether an archive with these file names (as ListZipFileNames gives them) holds what ExamineToolPackage
// looks for on this system, so that a package for another system is not even unpacked. Linux: a ".deb" at its
// top level; Windows: FIRMWARETOOL_setup.exe there.
bool OffersThisSystem(const std::vector<std::string>& names);

// Linux: the detached signature beside a Debian package, `<path>.p7s` in any case of the suffix; nothing when
// there is none.
std::optional<std::string> ToolPackageSignature(const std::string& path);
