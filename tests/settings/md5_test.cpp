/*
 * Checks MD5 digests against fixed values: short texts first, then lengths at the block and
 * padding edges, then one input fed in pieces. HexOf takes the one-call route, and the piecewise
 * test holds CMd5's Update and Final to the same result. Pattern builds long inputs by formula, so
 * their digests can be fixed without a data file.
 */
#include "settings/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string HexOf(const std::string& bytes) {
    return Md5Hex(Md5(bytes.data(), bytes.size()));
}

// The bytes of a firmware-sized input that no block or padding boundary favours.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // Without the i / 7 term the bytes would repeat every 256, that is every four blocks. With it
    // byte 256 is 36, while byte 0 is 0.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return bytes;
}

TEST(Md5, Rfc1321TestSuite) {
    const std::pair<std::string, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, digest] : vectors)
        EXPECT_EQ(HexOf(text), digest) << '"' << text << '"';
}

// Lengths around the padding boundaries (55, 56, 63, 64 bytes) and inputs far larger than one block.
TEST(Md5, PaddingBoundariesAndLargeInputs) {
    // Padding needs one byte plus an eight-byte length, so 55 bytes still fit one 64-byte block
    // and 56 spill into a second. The explicit length 2 keeps the text that starts with a zero
    // byte from being cut to nothing.
    const std::pair<std::string, const char*> cases[] = {
        {std::string(55, 'x'), "04364420e25c512fd958a70738aa8f72"},
        {std::string(56, 'x'), "668a72d5ba17f08e62dabcafad6db14b"},
        {std::string(63, 'x'), "7dc2ca208106a2f703567bdff99d8981"},
        {std::string(64, 'x'), "c1bb4f81d892b2d57947682aeb252456"},
        {std::string("\0\xff", 2), "d07d34efac6328007ad67c7e0a985e00"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
        // openssl dgst -md5 of the same bytes.
        {Pattern(3 * 1024 * 1024 + 17), "54c13826f9750d179d7745f1e3c8beea"},
    };
    for (const auto& [bytes, digest] : cases)
        EXPECT_EQ(HexOf(bytes), digest) << bytes.size() << " bytes";
}

// Fed in pieces of any size, the digest is that of the whole.
TEST(Md5, PiecewiseEqualsWhole) {
    const std::string bytes = Pattern(10000);
    const std::string whole = HexOf(bytes);
    for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 127u, 4096u, 9999u}) {
        SCOPED_TRACE(piece);
        CMd5 md5;
        // The last piece is cut to what is left: 10000 bytes in pieces of 3 end with a piece of 1.
        for (size_t at = 0; at < bytes.size(); at += piece)
            md5.Update(bytes.data() + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(Md5Hex(md5.Final()), whole);
    }
    CMd5 empty;
    empty.Update(bytes.data(), 0);
    EXPECT_EQ(Md5Hex(empty.Final()), "d41d8cd98f00b204e9800998ecf8427e");
}

} // namespace
