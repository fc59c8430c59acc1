#pragma once
// One mode of the soak: a URL the control plays and whatever serves it (a
// generated file, the harness's RTSP server, nginx-rtmp fed by an ffmpeg
// publisher), started before the cycles and stopped by PID afterwards.
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"

class SoakSource {
public:
    virtual ~SoakSource() = default;
    virtual const char* Name() const = 0;
    // Starts the servers; false when the mode cannot run here.
    virtual bool Prepare() = 0;
    virtual std::string Url() const = 0;
    // Only a file has a duration: it can be paused and sought.
    virtual bool Seekable() const = 0;

    // The modes that have landed, in the order they run.
    static std::vector<std::unique_ptr<SoakSource>> LandedModes(const std::string& folder);
};
