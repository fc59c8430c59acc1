#pragma once
// The source for a URL that libdurnel opens itself: RTSP and RTMP live
// streams, files and any other URL the demuxer accepts. Chooses the RTSP
// transport, converts MP4-style packets to Annex-B (all but RTSP), paces
// URLs other than RTSP/RTMP at their frame rate, retries failed reads and
// seeks. Created and deleted by StreamClientImpl; Start on the caller's
// thread, ReadPacket on the read-loop thread (see DataParser).
#include <string>

#include "DataParser.h"
#include "FfmpegAnnexBFilter.h"
#include "TlsTrust.h"
#include "UrlOpenOptions.h"

class FfmpegActivePull : public DataParser {
public:
    explicit FfmpegActivePull(int frameRateCtrl);
    ~FfmpegActivePull() override;

    int Start(const char* url, bool useTcp, StreamClientCallback* callback, const std::atomic<bool>* stopFlag) override;
    void Stop() override;
    int ReadPacket() override;
    int Seek(int positionMs) override;

    // Opens the URL given to Start (again), closing what was open: the
    // demuxer with its time-outs, RTSP over TCP with a fall-back to UDP, the
    // stream analysis, the video stream, the Annex-B filter and the pacing.
    // 0 or -1 (logged). On the thread that calls Start or ReadPacket.
    int Open();
    // Closes the demuxer and the filter; the callback stays.
    void Close();

    // How TLS servers are trusted; before Start.
    void SetTlsTrust(const TlsTrust& trust) { m_trust = trust; }
    // Why the last opening failed where the TLS layer named a reason (a
    // refused certificate); empty otherwise. The caller's thread, after Start.
    const std::string& OpenError() const { return m_openError; }

private:
    // avformat_open_input with the options of the URL's kind; its result.
    int OpenDemuxer(const char* rtspTransport);
    // A reconnection: Open on the read-loop thread.
    int ReopenStream() override;
    const char* EventUrl() const override;
    int64_t GetDurationOfStream() const;
    // A network stream without a duration (RTSP, RTMP, HTTP and HLS live,
    // UDP, RTP, SRT...): a camera or a broadcast, not a file.
    bool IsLiveStream() const;

    void DeliverVideoPacket(AVPacket* packet, int64_t timestamp, int frameType) override;

    FfmpegAnnexBFilter m_filter;
    std::string m_url;  // as given to Start; reconnections open it again
    bool m_useTcp = true;
    UrlKind m_kind;
    TlsTrust m_trust;
    std::string m_openError;  // set by Open on the thread that opens
};
