#pragma once
// What kind of URL the pull source opens, and the demuxer options that bound
// its opening: every network scheme gets a connect and a read time-out through
// the option that scheme's protocol really reads, and live network sources a
// short stream analysis.
#include <cstdint>
#include <string>

struct AVDictionary;

struct UrlKind {
    std::string scheme;  // lower case, without "://"; empty for a plain path
    bool rtsp = false;   // rtsp:// and rtsps:// (and any URL beginning with "rtsp")
    bool rtmp = false;   // every rtmp flavour (rtmp, rtmps, rtmpt, rtmpe, ...)
    // Reached over the network (anything but a file or a pipe).
    bool network = false;
    // Delivered as it happens: RTSP and RTMP are not paced and have no end.
    bool Live() const { return rtsp || rtmp; }
};

UrlKind ClassifyUrl(const std::string& url);

struct OpenBounds {
    int64_t ioTimeoutUs = 0;    // connect and read time-out of the socket
    int64_t liveAnalyzeUs = 0;  // stream analysis limit of a live source
};

// Adds the time-outs and analysis limits for url's kind to options.
// rtspTransport: "tcp" or "udp"; read only for RTSP.
void AddOpenOptions(const UrlKind& kind, const OpenBounds& bounds, const char* rtspTransport, AVDictionary** options);
