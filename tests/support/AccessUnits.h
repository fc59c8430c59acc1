#pragma once
// Splits a clip file (H.264/H.265 elementary stream or a container) into its
// video access units with libavformat, the way a stream reader hands them on.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct AccessUnit {
    std::vector<uint8_t> bytes;
    int64_t pts = 0;  // 90 kHz; AV_NOPTS_VALUE when the packet has none
    bool key = false;
};

// Empty when the file cannot be opened or holds no video.
std::vector<AccessUnit> ReadAccessUnits(const std::string& path);

}  // namespace testsupport
