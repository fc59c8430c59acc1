#pragma once
// A URL run as the control makes it, measured: the URL adapter plays a file
// at its frame rate into a window of our window layer while this thread
// pumps the host's messages. Every packet's arrival is kept until its
// picture has been presented, for the packet -> present latency.
#include <string>

#include "windows.h"

namespace bench {

struct PacedPlayback {
    bool started = false;
    long packets = 0;   // OnVideoPacket calls
    long pictures = 0;  // pictures decoded and handed to the renderer
    // Frames refused by the decoder (a full pool) or failed, seen as gaps in
    // the sequence numbers of the pictures.
    long dropped = 0;
    double seconds = 0;
    double cpuSeconds = 0;  // this process, during the run
    double latencyMedianMs = 0;
    double latencyP99Ms = 0;
    // With pauseSeconds > 0: CPU seconds of this process over that long a
    // pause taken halfway through the run.
    double pausedCpuSeconds = 0;
};

// A visible 1280x720 popup at the screen's origin, the video window of the
// runs below (destroyed by the caller).
HWND MakeVideoWindow();

// Plays `url` into `window` until its end (at most maxSeconds), then waits
// for pictures still on their way while they keep coming.
PacedPlayback PlayPaced(const std::string& url, HWND window, int maxSeconds, double pauseSeconds = 0);

}  // namespace bench
