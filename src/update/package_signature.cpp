#include "update/package_signature.h"

#include "update/signer_check.h"

#include "platform/file_system.h"

#include <openssl/bio.h>
#include <openssl/cms.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A signature is a few KiB; a package of this tool a few MiB. Both bounds only keep a hostile file from
// costing memory.
constexpr std::uint64_t kMaxSignature = 1u << 20;
constexpr std::uint64_t kMaxPackage = 512u << 20;

template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo, CMS_ContentInfo_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

struct CertStackFree {
    void operator()(STACK_OF(X509) * certs) const { sk_X509_pop_free(certs, X509_free); }
};
struct SignerStackFree {
    void operator()(STACK_OF(X509) * certs) const { sk_X509_free(certs); }
};

BioPtr MemoryBio(const std::vector<std::uint8_t>& bytes) {
    return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

} // namespace

bool VerifyDetachedSignature(const std::string& path, const std::string& signaturePath,
                             const std::string& publisher, const std::string& trustAnchorPath) {
    if (publisher.empty() || trustAnchorPath.empty())
        return false;
    std::vector<std::uint8_t> signature;
    std::vector<std::uint8_t> content;
    // Read once each, so that what is verified is what was read, whatever happens to the files meanwhile.
    if (platform::ReadFileUpTo(signaturePath, kMaxSignature, signature) != platform::BoundedRead::Done ||
        platform::ReadFileUpTo(path, kMaxPackage, content) != platform::BoundedRead::Done)
        return false;

    BioPtr signatureBio = MemoryBio(signature);
    CmsPtr cms(signatureBio ? d2i_CMS_bio(signatureBio.get(), nullptr) : nullptr);
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed ||
        CMS_is_detached(cms.get()) != 1 || sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1)
        return false;
    // The signature over the bytes is checked here; who signed is checked below against our own anchor and
    // rules, not against the system's store.
    BioPtr contentBio = MemoryBio(content);
    if (!contentBio || CMS_verify(cms.get(), nullptr, nullptr, contentBio.get(), nullptr,
                                  CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) != 1)
        return false;
    std::unique_ptr<STACK_OF(X509), SignerStackFree> signers(CMS_get0_signers(cms.get()));
    std::unique_ptr<STACK_OF(X509), CertStackFree> carried(CMS_get1_certs(cms.get()));
    if (!signers || sk_X509_num(signers.get()) != 1)
        return false;
    return SignerIsPublisher(sk_X509_value(signers.get(), 0), carried.get(), publisher, trustAnchorPath);
}
