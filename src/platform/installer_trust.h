#pragma once

#include <string>

namespace platform {

// What the system's code-signing check says of an installer.
enum class InstallerTrust {
    Trusted,        // a valid signature that chains to an authority the system trusts, by the publisher
    Unsigned,       // no signature at all
    Untrusted,      // a signature that does not verify, or that the system does not trust
    OtherPublisher, // valid, but its signer's name is not the publisher
};

// Checks the file's Authenticode signature through the system (WinVerifyTrust, without user interface) and
// compares the signer certificate's name with `publisher` exactly. Windows only: on Linux the tool installs
// a Debian package, whose signature update/package_signature.h checks.
InstallerTrust CheckInstallerTrust(const std::string& path, const std::string& publisher);

} // namespace platform
