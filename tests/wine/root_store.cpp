// Run by the TLS test: "add FILE" puts the PEM certificate FILE into the machine's Root store of the prefix
// (Wine has no certutil), "remove FILE" takes it out again. Ends with 0 when done.
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> Der(const char* pemFile) {
    std::ifstream in(pemFile, std::ios::binary);
    const std::string pem((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DWORD size = 0;
    if (pem.empty() || !CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()),
                                             CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
        return {};
    std::vector<BYTE> der(size);
    if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                              der.data(), &size, nullptr, nullptr))
        return {};
    der.resize(size);
    return der;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "add") != 0 && std::strcmp(argv[1], "remove") != 0)) {
        std::fprintf(stderr, "usage: root_store add|remove CERT.pem\n");
        return 2;
    }
    const std::vector<BYTE> der = Der(argv[2]);
    if (der.empty()) {
        std::fprintf(stderr, "no certificate in %s\n", argv[2]);
        return 1;
    }
    HCERTSTORE root =
        CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!root) {
        std::fprintf(stderr, "no Root store: %lu\n", GetLastError());
        return 1;
    }
    bool done = false;
    if (std::strcmp(argv[1], "add") == 0) {
        done = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(),
                                                static_cast<DWORD>(der.size()),
                                                CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
    } else {
        // Found by its SHA-1 thumbprint; deleting frees the context found. One that is not there is gone
        // already.
        BYTE hash[20];
        DWORD hashSize = sizeof hash;
        CRYPT_HASH_BLOB thumbprint{hashSize, hash};
        if (CryptHashCertificate(0, CALG_SHA1, 0, der.data(), static_cast<DWORD>(der.size()), hash,
                                 &hashSize)) {
            PCCERT_CONTEXT found = CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_SHA1_HASH,
                                                              &thumbprint, nullptr);
            done = !found || CertDeleteCertificateFromStore(found);
        }
    }
    if (!done)
        std::fprintf(stderr, "%s failed: %lu\n", argv[1], GetLastError());
    CertCloseStore(root, 0);
    return done ? 0 : 1;
}
