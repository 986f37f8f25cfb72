/*
 * Decides whether a signing certificate is the configured publisher's. OpenSSL first builds and
 * verifies a chain from the signer to the anchor file, then the permitted uses along that chain
 * are checked, and the common name is compared only once all of this has held.
 */
#include "update/signer_check.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;

std::string CommonName(X509* cert) {
    X509_NAME* subject = X509_get_subject_name(cert);
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index < 0)
        return {};
    unsigned char* utf8 = nullptr;
    const int length =
        ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    if (length < 0)
        return {};
    // Built by length, so a zero byte inside the name does not cut it short and make it match a
    // shorter publisher.
    std::string name(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return name;
}

bool SignerTrusted(X509* signer, STACK_OF(X509) * carried, const std::string& trustAnchorPath) {
    // The context refers to the store without owning it; declared second, it is freed first.
    StorePtr store(X509_STORE_new());
    StoreCtxPtr ctx(X509_STORE_CTX_new());
    if (!store || !ctx || X509_STORE_load_file(store.get(), trustAnchorPath.c_str()) != 1 ||
        X509_STORE_CTX_init(ctx.get(), store.get(), signer, carried) != 1)
        return false;
    if (X509_verify_cert(ctx.get()) != 1)
        return false;
    // Every certificate of the chain that names its uses must allow code signing: an authority restricted
    // to other uses cannot vouch for code, whatever its signer claims.
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
    // Index 0 is the signer itself, so it is checked too. The chain still belongs to the context
    // and is not freed here.
    for (int i = 0; i < sk_X509_num(chain); ++i) {
        X509* cert = sk_X509_value(chain, i);
        if ((X509_get_extension_flags(cert) & EXFLAG_XKUSAGE) &&
            !(X509_get_extended_key_usage(cert) & XKU_CODE_SIGN))
            return false;
    }
    // The signer's key must be one for signatures.
    if ((X509_get_extension_flags(signer) & EXFLAG_KUSAGE) &&
        !(X509_get_key_usage(signer) & KU_DIGITAL_SIGNATURE))
        return false;
    return true;
}

} // namespace

bool SignerIsPublisher(X509* signer, STACK_OF(X509) * carried, const std::string& publisher,
                       const std::string& trustAnchorPath) {
    // CommonName gives an empty text for a certificate without one, so an empty publisher would
    // match it.
    if (signer == nullptr || publisher.empty() || trustAnchorPath.empty())
        return false;
    return SignerTrusted(signer, carried, trustAnchorPath) && CommonName(signer) == publisher;
}
