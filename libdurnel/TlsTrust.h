#pragma once
// How a pull source trusts the TLS servers it opens (https://, rtsps://,
// rtmps://, tls://): by default the server's certificate chain and host name
// are checked against the system's CA store; a PEM file named by the caller
// can stand in for that store (a camera's own certificate), and checking can
// be switched off for one run. Read on the thread that opens the stream.
#include <string>

#include "UrlOpenOptions.h"

struct AVDictionary;
struct AVIOInterruptCB;

struct TlsTrust {
    bool verify = true;
    std::string caFile;  // empty: the system's CA store
};

// True for the schemes that run over TLS.
bool UsesTls(const UrlKind& kind);

// Adds the certificate checks for https://, rtmps:// and tls:// to options
// (their TLS layer reads them from the opening's options). rtsps:// is left
// out: its demuxer opens its TLS connection without the caller's options,
// so ProbeRtspsCertificate checks that server instead.
void AddTlsOptions(const UrlKind& kind, const TlsTrust& trust, AVDictionary** options);

// Opens one TLS connection to the host and port of an rtsps:// url with the
// certificate checks on and closes it again; the RTSP session that follows
// talks to the server that proved itself here. 0, or the FFmpeg error with
// the TLS layer's reason in `reason`.
int ProbeRtspsCertificate(const std::string& url, const TlsTrust& trust, int64_t timeoutUs,
                          const AVIOInterruptCB* interrupt, std::string& reason);
