/*
 * Checks an Authenticode-signed PE image: its bytes must match the digest it carries, and that
 * digest must be signed by the expected publisher under a given trust anchor. The path runs from
 * the PE headers to the certificate table, on to the PKCS#7 blob and its SpcIndirectDataContent,
 * then to the file hash, the signature and the signer's chain. Later steps rely on offsets and
 * pointers that earlier ones have bounds-checked, so their order matters. One stream serves the
 * file reads, and a failure at any step ends in false.
 */
#include "update/installer_signature.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr const char* kSpcIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";
constexpr std::uint16_t kWinCertRevision2 = 0x0200;
constexpr std::uint16_t kWinCertTypePkcsSignedData = 0x0002;
// Certificate tables are a few KiB; this only keeps a hostile file from costing memory.
constexpr std::uint32_t kMaxCertTable = 8u << 20;

// Makes an OpenSSL free function part of the pointer's type, so the early returns below release
// what they hold without clean-up code.
template <typename T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreCtxPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using AlgorPtr = std::unique_ptr<X509_ALGOR, Deleter<X509_ALGOR, X509_ALGOR_free>>;
using OctetPtr = std::unique_ptr<ASN1_OCTET_STRING, Deleter<ASN1_OCTET_STRING, ASN1_OCTET_STRING_free>>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using ObjectPtr = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT, ASN1_OBJECT_free>>;

std::uint32_t Le16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
// The top byte is widened to unsigned before its shift, because 0x80 or more shifted by 24 does
// not fit a signed int.
std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Where the parts of a PE image that Authenticode leaves out of its hash lie.
struct PeLayout {
    std::uint64_t fileSize = 0;
    // The four-byte CheckSum field of the optional header.
    std::uint64_t checksumOffset = 0;
    // The eight-byte data directory entry that gives the certificate table's offset and size.
    std::uint64_t securityEntryOffset = 0;
    // A plain file offset, unlike the virtual addresses in the other directory entries.
    std::uint64_t certTableOffset = 0;
    std::uint32_t certTableSize = 0;
};

// Clears the stream's state first, since an earlier read that hit the end would make the seek
// fail. A short read counts as failure.
bool ReadAt(std::ifstream& file, std::uint64_t offset, unsigned char* out, std::size_t size) {
    file.clear();
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    return file.gcount() == static_cast<std::streamsize>(size);
}

// Follows the DOS header to the PE header and its optional header, then to the certificate table's
// directory entry. Offsets are held in 64 bits, so adding to a 32-bit value from the file cannot
// wrap past the size checks.
std::optional<PeLayout> ReadPeLayout(std::ifstream& file) {
    PeLayout pe;
    file.seekg(0, std::ios::end);
    pe.fileSize = static_cast<std::uint64_t>(file.tellg());
    unsigned char dos[64];
    if (pe.fileSize < sizeof dos || !ReadAt(file, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return std::nullopt;
    const std::uint64_t peOffset = Le32(dos + 0x3C);
    // The PE signature (4 bytes) and COFF header (20), plus the optional header's two-byte magic.
    unsigned char head[24 + 2];
    if (peOffset + sizeof head > pe.fileSize || !ReadAt(file, peOffset, head, sizeof head) ||
        Le32(head) != 0x00004550)
        return std::nullopt;
    const std::uint64_t optionalSize = Le16(head + 20);
    const std::uint64_t optional = peOffset + 24;
    const std::uint32_t magic = Le16(head + 24);
    std::uint64_t countOffset = 0;
    // PE32 keeps its count of data directories at offset 92 of the optional header; PE32+ has
    // wider fields before it and keeps it at 108. The checksum is at 64 in both.
    if (magic == 0x10B)
        countOffset = 92;
    else if (magic == 0x20B)
        countOffset = 108;
    else
        return std::nullopt;
    pe.checksumOffset = optional + 64;
    // The directories follow the four-byte count, and the certificate table is entry 4, so four
    // entries of 8 bytes are skipped: 92 + 4 + 32 = 128 for PE32, 144 for PE32+.
    pe.securityEntryOffset = optional + countOffset + 4 + 4 * 8;
    unsigned char count[4];
    unsigned char entry[8];
    // Index 4 exists when the count is at least 5, and the entry must also lie inside the optional
    // header's declared size.
    if (optional + optionalSize > pe.fileSize || pe.securityEntryOffset + 8 > optional + optionalSize ||
        !ReadAt(file, optional + countOffset, count, 4) || Le32(count) < 5 ||
        !ReadAt(file, pe.securityEntryOffset, entry, 8))
        return std::nullopt;
    pe.certTableOffset = Le32(entry);
    pe.certTableSize = Le32(entry + 4);
    // The table closes the file: bytes behind it would be covered by no hash at all.
    if (pe.certTableOffset < pe.securityEntryOffset + 8 || pe.certTableSize < 8 ||
        pe.certTableSize > kMaxCertTable || pe.certTableOffset + pe.certTableSize != pe.fileSize)
        return std::nullopt;
    return pe;
}

// The DER blob of the table's only entry. The image hash leaves the table out, so the table may hold nothing
// else: one WIN_CERTIFICATE whose length, rounded up to 8, is the whole table, and a blob that fills the
// entry up to at most 7 zero bytes of padding, which signers put inside the entry's length or after it.
std::optional<std::vector<unsigned char>> ReadSignatureBlob(std::ifstream& file, const PeLayout& pe) {
    std::vector<unsigned char> table(pe.certTableSize);
    if (!ReadAt(file, pe.certTableOffset, table.data(), table.size()))
        return std::nullopt;
    // The entry's length includes its 8-byte header. A length of 1001 rounds up to 1008, so the
    // table must then be exactly 1008 bytes.
    const std::uint32_t length = Le32(table.data());
    if (length < 8 || length > table.size() || ((length + 7u) & ~7u) != table.size() ||
        Le16(table.data() + 4) != kWinCertRevision2 || Le16(table.data() + 6) != kWinCertTypePkcsSignedData)
        return std::nullopt;
    const unsigned char* p = table.data() + 8;
    long contentLength = 0;
    int tag = 0;
    int cls = 0;
    // Definite length only: the blob's end must be known to check what follows it.
    if (ASN1_get_object(&p, &contentLength, &tag, &cls, length - 8) != V_ASN1_CONSTRUCTED ||
        tag != V_ASN1_SEQUENCE || cls != V_ASN1_UNIVERSAL)
        return std::nullopt;
    // Measured from the table's start, header included. If the blob ends at 1001 in a table of
    // 1008, the 7 bytes left over pass when they are all zero.
    const std::size_t derEnd =
        static_cast<std::size_t>(p - table.data()) + static_cast<std::size_t>(contentLength);
    if (derEnd > length || table.size() - derEnd > 7 ||
        std::any_of(table.begin() + static_cast<std::ptrdiff_t>(derEnd), table.end(),
                    [](unsigned char c) { return c != 0; }))
        return std::nullopt;
    return std::vector<unsigned char>(table.begin() + 8, table.begin() + static_cast<std::ptrdiff_t>(derEnd));
}

// Feeds the half-open range from..to into the digest in pieces of up to 64 KiB; an empty range
// adds nothing and succeeds.
bool HashRange(std::ifstream& file, EVP_MD_CTX* ctx, std::uint64_t from, std::uint64_t to) {
    std::vector<unsigned char> buffer(64 * 1024);
    file.clear();
    file.seekg(static_cast<std::streamoff>(from));
    while (from < to) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), to - from));
        file.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(take));
        if (file.gcount() != static_cast<std::streamsize>(take) ||
            EVP_DigestUpdate(ctx, buffer.data(), take) != 1)
            return false;
        from += take;
    }
    return true;
}

// Hashes the file in three ranges around the checksum, the directory entry and the certificate
// table. Signing changes those parts, so including them would make the digest differ from the
// signed one.
bool ImageHashMatches(std::ifstream& file, const PeLayout& pe, const EVP_MD* md,
                      const ASN1_OCTET_STRING* expected) {
    MdCtxPtr ctx(EVP_MD_CTX_new());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
        !HashRange(file, ctx.get(), 0, pe.checksumOffset) ||
        !HashRange(file, ctx.get(), pe.checksumOffset + 4, pe.securityEntryOffset) ||
        !HashRange(file, ctx.get(), pe.securityEntryOffset + 8, pe.certTableOffset) ||
        EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return false;
    // Lengths are compared first, so the byte comparison cannot read beyond the expected digest.
    return static_cast<int>(length) == ASN1_STRING_length(expected) &&
           CRYPTO_memcmp(digest, ASN1_STRING_get0_data(expected), length) == 0;
}

// SpcIndirectDataContent: the signed bytes (the sequence's contents) and the image digest it names.
struct IndirectData {
    // Borrowed from the PKCS7 object, which must outlive this struct; the two members below own
    // their data.
    const unsigned char* content = nullptr;
    long contentLength = 0;
    AlgorPtr algorithm;
    OctetPtr digest;
};

// Walks the DER by hand because the signature check needs the exact content bytes. ASN1_get_object
// moves p past tag and length and sets bit 0x80 on error, so after each call p stands on the
// element's contents.
std::optional<IndirectData> ReadIndirectData(PKCS7* p7) {
    PKCS7* inner = p7->d.sign->contents;
    ObjectPtr spcOid(OBJ_txt2obj(kSpcIndirectDataOid, 1));
    if (!inner || !inner->type || !spcOid || OBJ_cmp(inner->type, spcOid.get()) != 0 || !inner->d.other ||
        inner->d.other->type != V_ASN1_SEQUENCE)
        return std::nullopt;
    const ASN1_STRING* sequence = inner->d.other->value.sequence;
    const unsigned char* p = ASN1_STRING_get0_data(sequence);
    const long total = ASN1_STRING_length(sequence);
    long length = 0;
    int tag = 0;
    int cls = 0;
    const unsigned char* start = p;
    if (ASN1_get_object(&p, &length, &tag, &cls, total) & 0x80 || tag != V_ASN1_SEQUENCE)
        return std::nullopt;
    IndirectData data;
    data.content = p;
    data.contentLength = length;
    const unsigned char* end = p + length;
    if (end > start + total)
        return std::nullopt;
    // Skip SpcAttributeTypeAndOptionalValue.
    long skip = 0;
    // Whatever its tag, the first element is stepped over by its length, once that is known to fit
    // in the sequence.
    if (ASN1_get_object(&p, &skip, &tag, &cls, end - p) & 0x80 || skip > end - p)
        return std::nullopt;
    p += skip;
    long digestInfo = 0;
    if (ASN1_get_object(&p, &digestInfo, &tag, &cls, end - p) & 0x80 || tag != V_ASN1_SEQUENCE ||
        digestInfo > end - p)
        return std::nullopt;
    // Parsing advances q while p stays at the start of the digest info, so p + digestInfo - q
    // below is what remains for the digest after the algorithm.
    const unsigned char* q = p;
    data.algorithm.reset(d2i_X509_ALGOR(nullptr, &q, digestInfo));
    if (!data.algorithm)
        return std::nullopt;
    data.digest.reset(d2i_ASN1_OCTET_STRING(nullptr, &q, p + digestInfo - q));
    if (!data.digest)
        return std::nullopt;
    return data;
}

// Digests outside this list, MD5 among them, give null, which makes the verification fail.
const EVP_MD* ImageDigest(const X509_ALGOR* algorithm) {
    switch (OBJ_obj2nid(algorithm->algorithm)) {
    case NID_sha1:
        return EVP_sha1();
    case NID_sha256:
        return EVP_sha256();
    case NID_sha384:
        return EVP_sha384();
    case NID_sha512:
        return EVP_sha512();
    default:
        return nullptr;
    }
}

// Takes the subject's first common name and converts it to UTF-8 whatever its stored string type.
// A missing or unconvertible name comes back empty.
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
    std::string name(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    return name;
}

// Trust comes from the anchor file; the certificates carried in the signature merely help to build
// the chain and are not trusted for being there.
bool SignerTrusted(X509* signer, STACK_OF(X509) * carried, const std::string& trustAnchorPath) {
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
    for (int i = 0; i < sk_X509_num(chain); ++i) {
        X509* cert = sk_X509_value(chain, i);
        // A certificate without the extended key usage extension passes, as it restricts nothing.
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

bool VerifyInstallerSignature(const std::string& path, const std::string& publisher,
                              const std::string& trustAnchorPath) {
    // CommonName returns an empty string on failure, which an empty publisher would match, so that
    // is refused up front.
    if (publisher.empty() || trustAnchorPath.empty())
        return false;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::optional<PeLayout> pe = ReadPeLayout(file);
    if (!pe)
        return false;
    const std::optional<std::vector<unsigned char>> blob = ReadSignatureBlob(file, *pe);
    if (!blob)
        return false;
    const unsigned char* p = blob->data();
    Pkcs7Ptr p7(d2i_PKCS7(nullptr, &p, static_cast<long>(blob->size())));
    // With exactly one signer, the signature verified below and the certificate judged afterwards
    // belong to the same party.
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || !p7->d.sign ||
        sk_PKCS7_SIGNER_INFO_num(PKCS7_get_signer_info(p7.get())) != 1)
        return false;
    const std::optional<IndirectData> indirect = ReadIndirectData(p7.get());
    if (!indirect)
        return false;
    // This ties the file to the digest named in the signed content; the PKCS#7 check below ties
    // that content to the signer. Either one alone would leave the file or the digest unproven.
    const EVP_MD* md = ImageDigest(indirect->algorithm.get());
    if (!md || !ImageHashMatches(file, *pe, md, indirect->digest.get()))
        return false;

    // The signature covers the contents of SpcIndirectDataContent, without its own tag and length.
    BioPtr content(BIO_new_mem_buf(indirect->content, static_cast<int>(indirect->contentLength)));
    // PKCS7_NOVERIFY leaves out OpenSSL's own chain check, which SignerTrusted makes instead, and
    // PKCS7_BINARY keeps the content from being translated as text.
    if (!content ||
        PKCS7_verify(p7.get(), nullptr, nullptr, content.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
        return false;

    // The stack is newly allocated but its certificates still belong to p7, so the stack alone is
    // freed, after the last use of the signer.
    STACK_OF(X509)* signers = PKCS7_get0_signers(p7.get(), nullptr, 0);
    if (!signers)
        return false;
    X509* signer = sk_X509_num(signers) == 1 ? sk_X509_value(signers, 0) : nullptr;
    const bool ok =
        signer && SignerTrusted(signer, p7->d.sign->cert, trustAnchorPath) && CommonName(signer) == publisher;
    sk_X509_free(signers);
    return ok;
}
