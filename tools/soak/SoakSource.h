#pragma once
// One mode of the soak: the parameters the control plays, the kind of run,
// and whatever serves it (a generated file, the harness's RTSP server,
// nginx-rtmp fed by an ffmpeg publisher, the recorder simulator), started
// before the cycles and stopped by PID afterwards.
#include <map>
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
    // The parameters pushed before the cycles.
    virtual std::map<std::string, std::string> Parameters() const = 0;
    // PlayVod for URLs, RealPlay or PlayBack for a device.
    virtual bool DevicePlayback() const { return false; }
    virtual bool DeviceLive() const { return false; }
    // The length of a run that can be paused and sought, in ms; 0 for live.
    virtual int SeekableMs() const = 0;
    // The loopback TCP port a live source is reached on (the chaos soak puts
    // its fault proxy in front of it); 0 for a file.
    virtual int ServerPort() const { return 0; }
    // A live source whose run reconnects by itself after a loss (the URL
    // sources' retries, the Hik SDK's reconnection); a lost Dahua view
    // waits for the retry button.
    virtual bool ReconnectsItself() const { return true; }

    // The names of the modes that have landed.
    static const std::vector<std::string>& LandedModes();
    // The live modes among them, which the chaos soak runs.
    static const std::vector<std::string>& LiveModes();
    // The mode of that name, keeping its servers' files in folder; null for
    // an unknown name.
    static std::unique_ptr<SoakSource> Create(const std::string& name, const std::string& folder);
};
