/*
 * Computes MD5 digests over data that may arrive in pieces. Update passes full 64-byte blocks to
 * Block, which mixes them into m_state, and keeps the remainder in m_pending for the next call.
 * Final pads what is left and reads the digest out of m_state. It does not reset the object, so
 * each message needs a fresh CMd5, as Md5 uses.
 */
#include "settings/md5.h"

#include <algorithm>
#include <cstring>

namespace {

// One constant for each of the 64 steps, used in this order; a changed entry changes every digest.
constexpr std::uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// The row is the round, the column the step modulo 4.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must lie between 1 and 31, since a shift by 32 is undefined; kShift stays within 4 to 23.
std::uint32_t RotateLeft(std::uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

} // namespace

void CMd5::Block(const std::uint8_t* block) {
    std::uint32_t x[16];
    // Little-endian words whatever the host's byte order.
    for (int i = 0; i < 16; ++i)
        x[i] = static_cast<std::uint32_t>(block[4 * i]) | static_cast<std::uint32_t>(block[4 * i + 1]) << 8 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 16 |
               static_cast<std::uint32_t>(block[4 * i + 3]) << 24;
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        std::uint32_t f = 0;
        int k = 0;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            k = i;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            // Each round reads all 16 words once in its own order; this one starts with 1, 6, 11.
            k = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            k = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            k = (7 * i) % 16;
            break;
        }
        // The sums wrap modulo 2^32, which the algorithm relies on; unsigned arithmetic guarantees
        // it.
        const std::uint32_t next = b + RotateLeft(a + f + kSine[i] + x[k], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    // Added to the old state, not stored over it, so each block depends on those before it.
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void CMd5::Update(const void* data, std::size_t length) {
    const auto* in = static_cast<const std::uint8_t*>(data);
    m_totalBytes += length;
    if (m_pendingUsed > 0) {
        // An unfinished block is topped up first, because the bytes must be hashed in the order
        // they came.
        const std::size_t take = std::min(length, m_pending.size() - m_pendingUsed);
        std::memcpy(m_pending.data() + m_pendingUsed, in, take);
        m_pendingUsed += take;
        in += take;
        length -= take;
        if (m_pendingUsed < m_pending.size())
            return;
        Block(m_pending.data());
        m_pendingUsed = 0;
    }
    for (; length >= 64; in += 64, length -= 64)
        Block(in);
    if (length > 0)
        std::memcpy(m_pending.data(), in, length);
    // Less than a full block remains here, which Final relies on for its padding.
    m_pendingUsed = length;
}

Md5Digest CMd5::Final() {
    // Taken before the padding goes through Update, which adds to m_totalBytes as well.
    const std::uint64_t bits = m_totalBytes * 8;
    // A 1 bit, zeros up to 56 bytes into a block, then the message length in bits, little-endian.
    std::uint8_t tail[72] = {0x80};
    // With 10 bytes pending, 46 of padding and 8 of length fill one block. With 60 pending the
    // length no longer fits, so 60 and 8 complete a second block. The longest tail, at 56 pending,
    // is 72 bytes.
    const std::size_t padding = (m_pendingUsed < 56 ? 56 : 120) - m_pendingUsed;
    for (int i = 0; i < 8; ++i)
        tail[padding + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    Update(tail, padding + 8);
    Md5Digest digest;
    // Lowest byte of each word first, matching how Block reads its input.
    for (std::size_t i = 0; i < 16; ++i)
        digest[i] = static_cast<std::uint8_t>(m_state[i / 4] >> (8 * (i % 4)));
    return digest;
}

Md5Digest Md5(const void* data, std::size_t length) {
    CMd5 md5;
    md5.Update(data, length);
    return md5.Final();
}

std::string Md5Hex(const Md5Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * digest.size());
    for (std::uint8_t byte : digest) {
        // High half first, so a byte of 10 becomes "0a" and the text has 32 characters.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}
