#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The MD5 message digest (RFC 1321), our own: the image digest and the request signature must not depend
// on a crypto library that may refuse MD5 (one restricted to FIPS algorithms does). Plain portable code,
// no system calls.
using Md5Digest = std::array<std::uint8_t, 16>;

class CMd5 {
public:
    CMd5() = default;
    void Update(const void* data, std::size_t length);
    // The digest of everything given so far; the object is spent afterwards.
    Md5Digest Final();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 4> m_state{0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    std::array<std::uint8_t, 64> m_pending{};
    std::size_t m_pendingUsed = 0;
    std::uint64_t m_totalBytes = 0;
};

Md5Digest Md5(const void* data, std::size_t length);

// Two lowercase hexadecimal digits per digest byte, in digest order: the usual text form.
std::string Md5Hex(const Md5Digest& digest);
