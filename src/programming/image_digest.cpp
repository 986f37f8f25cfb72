#include "programming/programming_context.h"

#include <openssl/evp.h>

std::string CProgrammingContext::ComputeDigestText(const std::uint8_t* data, std::size_t length) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    static const std::uint8_t none = 0;
    if (EVP_Digest(data ? data : &none, length, digest, &digestLength, EVP_md5(), nullptr) != 1)
        return {};
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < digestLength; ++i) {
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0F];
    }
    return text;
}
