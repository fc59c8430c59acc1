#include "Yuv420Converter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

bool Yuv420Converter::IsPlanar420(int pixelFormat) {
    // YUVJ420P has the same plane layout and differs in its full sample range.
    return pixelFormat == AV_PIX_FMT_YUV420P || pixelFormat == AV_PIX_FMT_YUVJ420P;
}

const AVFrame* Yuv420Converter::Convert(const AVFrame* source) {
    const int w = source->width;
    const int h = source->height;
    const AVPixelFormat format = static_cast<AVPixelFormat>(source->format);
    // The same scaler settings as FFmpeg's own format conversion, so the
    // result matches what its command line produces for the same picture.
    // The cached call frees the old scaler when it makes a new one.
    m_sws.reset(sws_getCachedContext(m_sws.release(), w, h, format, w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr));
    if (m_sws == nullptr) return nullptr;
    if (m_converted == nullptr || m_converted->width != w || m_converted->height != h) {
        m_converted.reset(av_frame_alloc());
        if (m_converted == nullptr) return nullptr;
        m_converted->width = w;
        m_converted->height = h;
        m_converted->format = AV_PIX_FMT_YUV420P;
        if (av_frame_get_buffer(m_converted.get(), 0) < 0) {
            m_converted.reset();
            return nullptr;
        }
    }
    if (sws_scale(m_sws.get(), source->data, source->linesize, 0, h, m_converted->data, m_converted->linesize) != h)
        return nullptr;
    return m_converted.get();
}
