#include "UrlOpenOptions.h"

#include <cctype>

extern "C" {
#include <libavutil/dict.h>
}

namespace {
// Protocols whose "timeout" option is the socket I/O time-out in
// microseconds; the TCP-based ones hand it down to their connection, where it
// also bounds the connect.
const char* const kSocketTimeoutSchemes[] = {"http", "https", "tcp", "tls", "udp", "rtp", "ftp", "mmsh", "srt"};

bool HasSocketTimeoutOption(const std::string& scheme) {
    for (const char* s : kSocketTimeoutSchemes)
        if (scheme == s) return true;
    return false;
}
}  // namespace

UrlKind ClassifyUrl(const std::string& url) {
    UrlKind kind;
    std::string lower = url;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t colon = lower.find("://");
    if (colon != std::string::npos) kind.scheme = lower.substr(0, colon);
    kind.rtsp = lower.compare(0, 4, "rtsp") == 0;
    kind.rtmp = lower.compare(0, 4, "rtmp") == 0;
    kind.network = kind.rtsp || kind.rtmp || (!kind.scheme.empty() && kind.scheme != "file" && kind.scheme != "pipe");
    return kind;
}

void AddOpenOptions(const UrlKind& kind, const OpenBounds& bounds, const char* rtspTransport, AVDictionary** options) {
    const std::string timeout = std::to_string(bounds.ioTimeoutUs);
    if (kind.rtsp) {
        // The RTSP demuxer's "timeout" is its socket time-out (connect and
        // every read of the session and of interleaved data).
        av_dict_set(options, "timeout", timeout.c_str(), 0);
        av_dict_set(options, "rtsp_transport", rtspTransport, 0);
    } else if (kind.rtmp) {
        // On rtmp:// "timeout" would make the client listen for a publisher;
        // the generic rw_timeout bounds every read of the session instead
        // (its TCP connect keeps the protocol's own 5 s limit).
        av_dict_set(options, "rw_timeout", timeout.c_str(), 0);
    } else if (kind.network) {
        if (HasSocketTimeoutOption(kind.scheme)) av_dict_set(options, "timeout", timeout.c_str(), 0);
        // Every protocol honours rw_timeout on its reads, also those whose
        // own "timeout" is missing or counted in other units.
        av_dict_set(options, "rw_timeout", timeout.c_str(), 0);
    }
    if (kind.Live()) {
        // A live source needs no frame-rate estimate before its first
        // picture: analysis ends once the codec parameters are known (the
        // first key frame for in-band parameter sets), and at the latest
        // after liveAnalyzeUs of stream time. What analysis reads stays
        // buffered and is delivered, so no parameter set is lost.
        av_dict_set(options, "fpsprobesize", "0", 0);
        av_dict_set(options, "analyzeduration", std::to_string(bounds.liveAnalyzeUs).c_str(), 0);
    }
}
