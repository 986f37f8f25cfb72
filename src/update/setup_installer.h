#pragma once

#include "platform/installer_copy.h"
#include "platform/installer_trust.h"
#include "settings/version_info.h"
#include "update/tool_package.h"
#include "update/update_config.h"

#include <functional>
#include <string>

// Windows: the judgement of the tool package's installer FIRMWARETOOL_setup.exe, made on a copy of it that
// nobody can change until it has started (platform/installer_copy.h).

// What the installer's version resource must call this program (ProductName, compared by ASCII case).
inline constexpr const char* kInstallerProductName = "Firmware Update Tool";

// The system's signature check of a held copy; tests put their own in place.
using InstallerSignatureCheck = std::function<platform::InstallerSignature(const platform::InstallerCopy&)>;

// Where the installer of a tool package unpacked into `folder` lies.
std::string InstallerPathIn(const std::string& folder);

// Copies the installer at `path` alone into a fresh folder of its own (`copy` holds it) and judges that copy,
// in this order: Missing; NotConfigured (no publisher, or PublisherPinned is false); Unreadable (it cannot be
// copied); Unsigned or BadSignature (the signature does not verify, or SignedByPublisher is false);
// Unreadable (no version resource); OtherProgram (its ProductName in the detail); NotNewer than `running`
// (its version in the detail); else Installable, with its version in the detail. Nothing the installer says
// of itself counts before its signature does.
ToolPackage JudgeInstallerCopy(const std::string& path, const VersionNumber& running,
                               const UpdateConfig& config, const InstallerSignatureCheck& check,
                               platform::InstallerCopy& copy);

// Whether the settings name the publisher by more than its name: a well-formed publisherThumbprint or
// publisherRoot (64 hexadecimal digits).
bool PublisherPinned(const UpdateConfig& config);

// Whether a trusted signature is the publisher's: its signer's display name is `publisher` exactly, and its
// signer certificate is publisherThumbprint or the root its chain ends in is publisherRoot.
bool SignedByPublisher(const platform::InstallerSignature& signature, const UpdateConfig& config);
