#include "TestClips.h"

#include "TestSupport.h"

std::string MakeClip(const TestClip& clip) {
    std::string rate = std::to_string(clip.fps);
    std::string source = "-f lavfi -i testsrc=size=160x120:rate=" + rate + ":duration=" + std::to_string(clip.seconds);
    std::string encoder = clip.codecFmt == 1 ? "-c:v libx264 -bf 0 -g " + rate
                                             : "-c:v libx265 -x265-params keyint=" + rate + ":min-keyint=" + rate +
                                                   ":bframes=0:log-level=error";
    std::string extraInput = clip.extraInput != nullptr ? clip.extraInput : "";
    return testsupport::CachedClip(clip.name,
                                   source + " " + extraInput + " " + encoder + " -pix_fmt yuv420p " + clip.extraArgs);
}

DurnelTuning FastFailureTuning() {
    DurnelTuning tuning;
    tuning.retryStepMs = 20;
    tuning.rtspTimeoutUs = 500000;
    return tuning;
}
