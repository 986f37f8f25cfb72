/*
 * Asks WinVerifyTrust about the held copy and turns the answer into an InstallerSignature. The
 * verify call leaves state data behind, from which the signer's name and the chain's hashes are
 * read when the signature verifies; a second call then releases that state. The result starts as
 * Untrusted, so the early return and any status not singled out keep that value.
 */
#include "platform/installer_trust.h"

#include "platform/installer_copy.h"
#include "platform/wide_text_win32.h"

#include <windows.h>

#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <string>

namespace platform {

namespace {

std::string SimpleName(PCCERT_CONTEXT certificate) {
    const DWORD size = CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, nullptr, 0);
    // The size counts the terminating null, so 1 means an empty name; the null is cut off again
    // below.
    if (size <= 1)
        return {};
    std::wstring name(size, L'\0');
    CertGetNameStringW(certificate, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name.data(), size);
    name.resize(size - 1);
    return Narrow(name);
}

// The SHA-256 of the certificate's encoding, in upper-case hexadecimal; empty when it cannot be computed.
std::string Sha256(PCCERT_CONTEXT certificate) {
    BYTE digest[32];
    DWORD length = sizeof(digest);
    if (!CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, certificate->pbCertEncoded,
                               certificate->cbCertEncoded, digest, &length) ||
        length != sizeof(digest))
        return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const BYTE b : digest) {
        // High half first: 0xAF gives 10 and 15, so A and then F.
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

// Must run between the verify and the close call, since the provider data and its certificates
// belong to the state. Entry 0 of the chain is the signer's certificate; when the signer or that
// entry is missing, name and hashes stay empty.
void ReadSigner(HANDLE stateData, InstallerSignature& signature) {
    CRYPT_PROVIDER_DATA* provider = WTHelperProvDataFromStateData(stateData);
    if (!provider)
        return;
    CRYPT_PROVIDER_SGNR* signer = WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0);
    if (!signer || signer->csCertChain == 0 || !signer->pasCertChain || !signer->pasCertChain[0].pCert)
        return;
    signature.signerName = SimpleName(signer->pasCertChain[0].pCert);
    for (DWORD i = 0; i < signer->csCertChain; ++i) {
        // A gap ends the list, so the hashes present stay consecutive from the signer up.
        if (!signer->pasCertChain[i].pCert)
            break;
        signature.chainSha256.push_back(Sha256(signer->pasCertChain[i].pCert));
    }
}

} // namespace

InstallerSignature CheckInstallerSignature(const InstallerCopy& copy) {
    InstallerSignature signature;
    const std::wstring file = Widen(copy.Path());
    if (!copy.Held() || file.empty())
        return signature;

    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = file.c_str();
    // Read through the handle that keeps writers out: the bytes checked are the bytes that start.
    fileInfo.hFile = reinterpret_cast<HANDLE>(copy.Native());
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    // Revocation lists may be out of reach on the networks that update the tool; the chain itself is checked.
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);

    if (status == ERROR_SUCCESS) {
        signature.trust = InstallerTrust::Trusted;
        ReadSigner(data.hWVTStateData, signature);
    } else if (status == TRUST_E_NOSIGNATURE || status == TRUST_E_SUBJECT_FORM_UNKNOWN ||
               status == TRUST_E_PROVIDER_UNKNOWN) {
        signature.trust = InstallerTrust::Unsigned;
    }

    // Runs for every status, as a failed verify can hold state too; the same data must be passed,
    // since it carries the state handle.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return signature;
}

} // namespace platform
