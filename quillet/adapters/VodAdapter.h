#pragma once
// Plays a stream given by the "url" parameter (RTSP, RTMP, a file or any URL
// the stream client opens) through a pull-mode stream client whose read
// thread feeds the base's OnVideoPacket. Everything after the packets is the
// base's; this class opens and closes the client, takes its duration, and
// seeks through it. Made by the control for PlayVod, on the control's thread.
#include "AdapterBase.h"

class VodAdapter : public AdapterBase {
public:
    VodAdapter(Parameter* params, HWND notifyWnd);
    ~VodAdapter() override;

    // Opens the stream and starts decoding into videoWnd. Blocks while the
    // stream opens. 0 or -1; after -1 the control deletes the adapter.
    int StartRealPlay(HWND videoWnd) override;
    int EndRealPlay() override;
    int Seek(int positionMs) override;
    // 0 when "url" exists (it may be empty), -1 otherwise.
    int CheckParameters(bool playback) override;
    int ReleaseSource() override;

private:
    // Running to 0, the stream client destroyed (its read thread joined),
    // then the base's teardown.
    void Stop();
};
