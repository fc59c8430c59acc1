#include "TestClips.h"

#include "TestSupport.h"

std::string MakeClip(const ClipSpec& spec) {
    std::string rate = std::to_string(spec.fps);
    std::string source = "-f lavfi -i testsrc=size=160x120:rate=" + rate + ":duration=" + std::to_string(spec.seconds);
    std::string encoder = spec.codecFmt == 1
                              ? "-c:v libx264 -bf 0 -g " + rate
                              : "-c:v libx265 -x265-params keyint=" + rate + ":min-keyint=" + rate +
                                    ":bframes=0:log-level=error";
    std::string extraInput = spec.extraInput != nullptr ? spec.extraInput : "";
    return testsupport::CachedClip(spec.name, source + " " + extraInput + " " + encoder + " -pix_fmt yuv420p " + spec.extraArgs);
}

DurnelTuning FastFailureTuning() {
    DurnelTuning tuning;
    tuning.retryStepMs = 20;
    tuning.rtspTimeoutUs = 500000;
    return tuning;
}
