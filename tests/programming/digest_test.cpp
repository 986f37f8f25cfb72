#include "programming/programming_context.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

namespace {

TEST(ComputeDigestText, StandardMd5InLowerCaseHex) {
    const struct {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {std::string("\0\xff", 2), "d07d34efac6328007ad67c7e0a985e00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProgrammingContext::ComputeDigestText(
                      reinterpret_cast<const std::uint8_t*>(c.input.data()), c.input.size()),
                  c.digest)
            << c.input;
}

// An OpenSSL restricted to FIPS algorithms refuses MD5; the image digest must come out all the same, or the
// device would get an empty digest frame.
TEST(ComputeDigestText, DoesNotNeedOpenSslMd5) {
    ASSERT_EQ(EVP_set_default_properties(nullptr, "fips=yes"), 1);
    EVP_MD* md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    const bool refused = md5 == nullptr;
    EVP_MD_free(md5);
    const std::string digest =
        CProgrammingContext::ComputeDigestText(reinterpret_cast<const std::uint8_t*>("abc"), 3);
    EVP_set_default_properties(nullptr, "");
    ASSERT_TRUE(refused) << "OpenSSL still offers MD5: this test shows nothing";
    EXPECT_EQ(digest, "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace
