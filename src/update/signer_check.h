#pragma once

#include <openssl/x509.h>

#include <string>

// True when `signer` chains, through the certificates the signature carried, to a certificate of the trust
// anchor file (PEM), every certificate of that chain that names its uses allows code signing, the signer's
// key is one for signatures, and the signer's common name is the publisher. Empty settings give false.
bool SignerIsPublisher(X509* signer, STACK_OF(X509) * carried, const std::string& publisher,
                       const std::string& trustAnchorPath);
