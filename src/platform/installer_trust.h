#pragma once

#include <string>
#include <vector>

namespace platform {

class InstallerCopy;

// What the system's code-signing check says of an installer.
enum class InstallerTrust {
    Trusted,   // a valid signature that chains to an authority the system trusts
    Unsigned,  // no signature at all
    Untrusted, // a signature that does not verify, or that the system does not trust
};

struct InstallerSignature {
    InstallerTrust trust = InstallerTrust::Untrusted;
    // Of a trusted signature: the signer certificate's simple display name (its common name, when it has
    // one), and the SHA-256 of each certificate of the chain the system built, in upper-case hexadecimal,
    // the signer's first and the root's last.
    std::string signerName;
    std::vector<std::string> chainSha256;
};

// Checks the held copy's Authenticode signature through the system (WinVerifyTrust on the copy's open
// handle, without user interface or revocation check). Windows only: on Linux the tool installs a Debian
// package, whose signature update/package_signature.h checks.
InstallerSignature CheckInstallerSignature(const InstallerCopy& copy);

} // namespace platform
