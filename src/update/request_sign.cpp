#include "update/request_sign.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

bool MakeSign(const char* text, std::size_t length, char* buffer, std::size_t bufferSize) {
    if (!text || !buffer || length == 0 || bufferSize == 0)
        return false;
    const std::size_t used = strnlen(buffer, bufferSize);
    if (bufferSize - used < kSignBufferSize)
        return false;

    const EVP_MD* md5 = EVP_md5();
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!md5 || !ctx || EVP_DigestInit_ex(ctx.get(), md5, nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), text, length) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), digest, &digestLength) != 1 || digestLength != 16)
        return false;

    static const char kHex[] = "0123456789abcdef";
    char* out = buffer + used;
    for (unsigned int i = 0; i < digestLength; ++i) {
        *out++ = kHex[digest[i] >> 4];
        *out++ = kHex[digest[i] & 0x0F];
    }
    *out = '\0';
    return true;
}

std::string ProductTypesSignedText(const std::string& key) {
    return kApplicationId + key;
}

std::string FirmwareVersionsSignedText(int pdtTypeId, const std::string& language, const std::string& key) {
    return kApplicationId + std::to_string(pdtTypeId) + language + key;
}
