#include "MediaProbe.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace testsupport {

namespace {
// The standard output of a command line run through /bin/sh.
std::string Output(const std::string& commandLine) {
    std::string out;
    FILE* pipe = popen(commandLine.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}
}  // namespace

ProbedVideo ProbeVideo(const std::string& path) {
    ProbedVideo video;
    const std::string quoted = "'" + path + "'";
    std::istringstream lines(Output("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                    "stream=codec_name,width,height,nb_read_frames:format=duration -of default=nw=1 " +
                                    quoted + " 2>/dev/null"));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "codec_name") video.codec = value;
        if (key == "width") video.width = std::atoi(value.c_str());
        if (key == "height") video.height = std::atoi(value.c_str());
        if (key == "nb_read_frames") video.frames = std::atoi(value.c_str());
        if (key == "duration") video.durationSeconds = std::atof(value.c_str());
    }
    video.decodeErrors = Output("ffmpeg -nostdin -v error -i " + quoted + " -f null - 2>&1");
    video.decodesCleanly = !video.codec.empty() && video.decodeErrors.empty();
    return video;
}

}  // namespace testsupport
