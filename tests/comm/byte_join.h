#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Frames in the tests are written out in parts: a head by hand, a long run of data, a check byte.
inline std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
