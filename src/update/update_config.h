#pragma once

#include <string>
#include <vector>

// The installation's settings of the online update, from "/configs/UpdateService.ini" below the program
// folder. The signing key is a secret shared with the service: it is only ever handed to the signature.
struct UpdateConfig {
    std::string signKey;
    std::string publisher;       // signer name an installer must carry
    std::string trustAnchorPath; // PEM certificates the signer must chain to; empty when not configured
    // The program and arguments that install a Debian package of the tool; "{package}" stands for the
    // package's path (appended as the last argument when no argument names it). Empty: not configured.
    std::vector<std::string> installCommand;
    // Extra certificate authorities (PEM) trusted for https besides the system's; empty when not configured.
    std::string caFilePath;
};

UpdateConfig LoadUpdateConfig(const std::string& appFolder);

// True for a key the service can know: 32 lowercase hexadecimal digits, not the all-zero placeholder that
// ships until the operator's key replaces it (the service refuses whatever that signs).
bool IsSignKeyConfigured(const std::string& key);

// The install command with the package's path in place.
std::vector<std::string> InstallCommandFor(const std::vector<std::string>& command,
                                           const std::string& package);
