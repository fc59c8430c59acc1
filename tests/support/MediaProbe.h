#pragma once
// What ffprobe and ffmpeg read in a recorded file: its codec, size,
// duration and frame count, and whether every frame decodes without an error.
#include <string>

namespace testsupport {

struct ProbedVideo {
    std::string codec;  // "h264", "hevc"; empty when ffprobe cannot read the file
    int width = 0;
    int height = 0;
    double durationSeconds = 0;
    int frames = 0;
    bool decodesCleanly = false;  // ffmpeg decodes it all with nothing on its error output
    std::string decodeErrors;     // what ffmpeg said when it did not
};

ProbedVideo ProbeVideo(const std::string& path);

}  // namespace testsupport
