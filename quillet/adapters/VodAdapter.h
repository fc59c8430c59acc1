#pragma once
// Plays a stream given by the "url" parameter (RTSP, RTMP, a file or any URL
// the stream client opens) through a pull-mode stream client whose read
// thread feeds the base's OnVideoPacket. Everything after the packets is the
// base's; this class opens and closes the client, takes its duration, and
// seeks through it. Made by the control for PlayVod, on the control's thread.
#include <mutex>

#include "AdapterBase.h"
#include "IStartInterruptible.h"

class VodAdapter : public AdapterBase, public IStartInterruptible {
public:
    VodAdapter(Parameter* params, HWND notifyWnd);
    ~VodAdapter() override;

    // Opens the stream and starts decoding into videoWnd. Blocks while the
    // stream opens (on the control's starter thread). 0 or -1; after -1 the
    // control deletes the adapter.
    int StartRealPlay(HWND videoWnd) override;
    // Cuts an opening in progress short (the stream client's stop flag).
    void InterruptStart() override;
    int EndRealPlay() override;
    // 0 when "url" exists (it may be empty), -1 otherwise.
    int CheckParameters(bool playback) override;
    int ReleaseSource() override;
    // Files and finite URLs step both ways through the stream client.
    int StepFrame(bool back) override { return StepThroughStreamClient(back); }

protected:
    // Hands the position to the stream client's read thread. 0.
    int SeekWithinRun(int positionMs) override;

private:
    // The run stopped, the stream client destroyed (its read thread joined),
    // then the base's teardown.
    void Stop();

    // Guards m_interrupted and m_opening, and with them the stream client
    // while StartRealPlay opens it on the starter thread and InterruptStart
    // may stop it from the control's thread.
    std::mutex m_startLock;
    bool m_interrupted = false;
    bool m_opening = false;
};
