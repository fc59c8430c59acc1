#include "CertificateErrorCapture.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {
thread_local CertificateErrorCapture* t_capture = nullptr;
std::once_flag g_installOnce;

bool FromTlsLayer(void* avClass) {
    if (avClass == nullptr) return false;
    // The TLS layer logs through its URL context, which names itself after
    // its protocol.
    const AVClass* cls = *static_cast<const AVClass**>(avClass);
    if (cls == nullptr) return false;
    const char* name = cls->item_name != nullptr ? cls->item_name(avClass) : cls->class_name;
    return name != nullptr && std::strcmp(name, "tls") == 0;
}
}  // namespace

CertificateErrorCapture::CertificateErrorCapture() : m_outer(t_capture) {
    std::call_once(g_installOnce, [] { av_log_set_callback(&CertificateErrorCapture::LogCallback); });
    t_capture = this;
}

CertificateErrorCapture::~CertificateErrorCapture() { t_capture = m_outer; }

void CertificateErrorCapture::LogCallback(void* avClass, int level, const char* format, va_list args) {
    if (t_capture != nullptr && level <= AV_LOG_ERROR && FromTlsLayer(avClass)) {
        va_list copy;
        va_copy(copy, args);
        char line[512];
        std::vsnprintf(line, sizeof(line), format, copy);
        va_end(copy);
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (text.find("certificate") != std::string::npos) {
            if (!t_capture->m_text.empty()) t_capture->m_text += "; ";
            t_capture->m_text += text;
        }
    }
    av_log_default_callback(avClass, level, format, args);
}
