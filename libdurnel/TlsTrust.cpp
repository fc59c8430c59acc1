#include "TlsTrust.h"

#include "CertificateErrorCapture.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

namespace {
const int kRtspsDefaultPort = 322;

void AddVerifyOptions(const TlsTrust& trust, AVDictionary** options) {
    av_dict_set(options, "tls_verify", trust.verify ? "1" : "0", 0);
    if (trust.verify && !trust.caFile.empty()) av_dict_set(options, "ca_file", trust.caFile.c_str(), 0);
}
}  // namespace

bool UsesTls(const UrlKind& kind) {
    return kind.scheme == "https" || kind.scheme == "rtsps" || kind.scheme == "rtmps" || kind.scheme == "tls";
}

void AddTlsOptions(const UrlKind& kind, const TlsTrust& trust, AVDictionary** options) {
    if (UsesTls(kind) && kind.scheme != "rtsps") AddVerifyOptions(trust, options);
}

int ProbeRtspsCertificate(const std::string& url, const TlsTrust& trust, int64_t timeoutUs,
                          const AVIOInterruptCB* interrupt, std::string& reason) {
    char host[1024] = "";
    int port = -1;
    av_url_split(nullptr, 0, nullptr, 0, host, sizeof(host), &port, nullptr, 0, url.c_str());
    if (port < 0) port = kRtspsDefaultPort;
    char tlsUrl[1100];
    snprintf(tlsUrl, sizeof(tlsUrl), "tls://%s:%d", host, port);

    AVDictionary* options = nullptr;
    AddVerifyOptions(trust, &options);
    av_dict_set(&options, "timeout", std::to_string(timeoutUs).c_str(), 0);
    AVIOContext* io = nullptr;
    CertificateErrorCapture capture;
    const int result = avio_open2(&io, tlsUrl, AVIO_FLAG_READ, interrupt, &options);
    av_dict_free(&options);
    if (io != nullptr) avio_closep(&io);
    if (result < 0) reason = capture.Text();
    return result < 0 ? result : 0;
}
