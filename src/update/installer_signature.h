#pragma once

#include <string>

// Authenticode check of a Windows installer image: true only when the file's PKCS#7 signature verifies,
// the image hash it signs matches the file as it is now, the signer chains to a certificate of the trust
// anchor file (PEM), and the signer's common name is the publisher. Anything else, unsigned files and
// missing settings included, gives false.
bool VerifyInstallerSignature(const std::string& path, const std::string& publisher,
                              const std::string& trustAnchorPath);
