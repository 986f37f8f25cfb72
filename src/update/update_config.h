#pragma once

#include <string>

// The installation's settings of the online update, from "/configs/UpdateService.ini" below the program
// folder. The signing key is a secret shared with the service: it is only ever handed to the signature.
struct UpdateConfig {
    std::string signKey;
    // Signer name an installer must carry. Linux reads it and the anchor from the installation's own copy
    // (UpdateSystemCalls::installationFolder), never from a user's.
    std::string publisher;
    std::string trustAnchorPath; // PEM certificates the signer must chain to; empty when not configured
    // Windows, where the publisher's name alone is no proof: the SHA-256 of the signer's certificate, or of
    // the root certificate its chain ends in, as hexadecimal digits (blanks and colons between them allowed).
    std::string publisherThumbprint;
    std::string publisherRoot;
    // Extra certificate authorities (PEM) trusted for https besides the system's; empty when not configured.
    std::string caFilePath;
};

UpdateConfig LoadUpdateConfig(const std::string& appFolder);

// True for a key the service can know: 32 lowercase hexadecimal digits, not the all-zero placeholder that
// ships until the operator's key replaces it (the service refuses whatever that signs).
bool IsSignKeyConfigured(const std::string& key);
