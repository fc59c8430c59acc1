#pragma once
// Splits an H.264/H.265 elementary stream file into access units with
// libavformat, the way a stream reader hands them to IncomingFrame.
#include <string>
#include <vector>

namespace voramtest {

struct AccessUnit {
    std::vector<unsigned char> bytes;
    bool key = false;
};

// Empty when the file cannot be opened or holds no video.
std::vector<AccessUnit> ReadAccessUnits(const std::string& path);

}  // namespace voramtest
