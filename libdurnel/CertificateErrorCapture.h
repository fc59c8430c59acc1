#pragma once
// Collects the certificate problems FFmpeg's TLS layer reports (an untrusted
// certificate, a host name the certificate does not name) while one opening
// runs on the calling thread, so a refused server can be named to the user.
// FFmpeg logs through one process-wide callback: the first capture installs
// one that records the TLS layer's error lines about certificates for the
// thread that has a capture active and passes every line on to FFmpeg's
// default output.
#include <cstdarg>
#include <string>

class CertificateErrorCapture {
public:
    CertificateErrorCapture();
    ~CertificateErrorCapture();
    CertificateErrorCapture(const CertificateErrorCapture&) = delete;
    CertificateErrorCapture& operator=(const CertificateErrorCapture&) = delete;

    // The certificate error lines so far, joined by "; " (empty for none).
    const std::string& Text() const { return m_text; }

private:
    static void LogCallback(void* avClass, int level, const char* format, va_list args);

    std::string m_text;
    CertificateErrorCapture* m_outer;  // the capture this one hides on the same thread
};
