#pragma once
// Plays a stream given by the "url" parameter (RTSP, RTMP, a file or any URL
// the stream client opens) through a pull-mode stream client whose read
// thread feeds the base's OnVideoPacket. Everything after the packets is the
// base's; this class opens and closes the client, takes its duration, and
// seeks through it. Made by the control for PlayVod, on the control's thread.
#include <mutex>
#include <string>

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
    // 0 when "url" exists (it may be empty) and "tls_verify", if pushed, is
    // "0" or "1"; -1 otherwise.
    int CheckParameters(bool playback) override;
    int ReleaseSource() override;
    std::string TlsRefusal() const override;
    // Files and finite URLs step both ways through the stream client.
    int StepFrame(bool back) override { return StepThroughStreamClient(back); }

protected:
    // Hands the position to the stream client's read thread. 0.
    int SeekWithinRun(int positionMs) override;

private:
    // The run stopped, the stream client destroyed (its read thread joined),
    // then the base's teardown.
    void Stop();
    // Hands "ca_file" and "tls_verify" to the stream client before it opens.
    void ApplyTlsTrust();

    // Guards m_interrupted and m_opening, and with them the stream client
    // while StartRealPlay opens it on the starter thread and InterruptStart
    // may stop it from the control's thread.
    std::mutex m_startLock;
    bool m_interrupted = false;
    bool m_opening = false;
    // The stream client's reason for a refused TLS server; written by the
    // start, read by the control's thread once the start has returned.
    std::string m_tlsRefusal;
};
