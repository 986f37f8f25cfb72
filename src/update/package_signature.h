#pragma once

#include <string>

// Check of a detached CMS signature (DER) of a file, as the tool's Linux packages carry it beside them: true
// only when the signature holds exactly one signer, verifies over the file's bytes as they are now, and the
// signer is the publisher, for code signing, chaining to the trust anchor file (PEM). Missing settings, files
// that are not regular files and anything malformed give false.
bool VerifyDetachedSignature(const std::string& path, const std::string& signaturePath,
                             const std::string& publisher, const std::string& trustAnchorPath);
