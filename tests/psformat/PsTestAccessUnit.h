#pragma once
#include <cstdint>
#include <vector>

// An Annex B access unit of `size` bytes for the program-stream tests: a start
// code, the NAL header byte, then a counting pattern without zero bytes (so it
// holds no start code of its own).
inline std::vector<uint8_t> PsTestAccessUnit(size_t size, uint8_t seed, uint8_t nalHeader = 0x65) {
    std::vector<uint8_t> au = {0x00, 0x00, 0x00, 0x01, nalHeader};
    while (au.size() < size)
        au.push_back(static_cast<uint8_t>(1 + (seed + au.size()) % 250));
    au.resize(size);
    return au;
}
