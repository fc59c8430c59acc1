/*
 * Wraps one libswscale context, which is rebuilt when a call's formats, sizes or flags differ from
 * those it was made for and reused otherwise. Strides and plane pointers are not part of that
 * comparison because they are passed afresh to each sws_scale call.
 */
#include "SwscaleImageConverter.h"

extern "C" {
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace d3d9 {

SwscaleImageConverter::~SwscaleImageConverter() { sws_freeContext(m_context); }

bool SwscaleImageConverter::Convert(const ImageView& source, const ImageView& destination, int swsFlags) {
    bool same = m_context && source.format == m_sourceFormat && destination.format == m_destinationFormat &&
                source.width == m_sourceWidth && source.height == m_sourceHeight &&
                destination.width == m_destinationWidth && destination.height == m_destinationHeight &&
                swsFlags == m_flags;
    if (!same) {
        sws_freeContext(m_context);
        m_context = sws_getContext(source.width, source.height, source.format, destination.width, destination.height,
                                   destination.format, swsFlags, nullptr, nullptr, nullptr);
        // The null context makes the next call try again, even with the same parameters.
        if (!m_context) return false;
        auto isRgb = [](AVPixelFormat format) {
            const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
            return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
        };
        if (!isRgb(source.format) && isRgb(destination.format)) {
            // The 0 marks the source as limited range and the 1 the destination as full range.
            // Brightness stays at 0, while contrast and saturation are 1.0 in 16.16 fixed point,
            // which is 1 << 16.
            const int* bt601 = sws_getCoefficients(SWS_CS_ITU601);
            sws_setColorspaceDetails(m_context, bt601, 0, bt601, 1, 0, 1 << 16, 1 << 16);
        }
        m_sourceFormat = source.format;
        m_destinationFormat = destination.format;
        m_sourceWidth = source.width;
        m_sourceHeight = source.height;
        m_destinationWidth = destination.width;
        m_destinationHeight = destination.height;
        m_flags = swsFlags;
    }
    int rows =
        sws_scale(m_context, source.planes, source.strides, 0, source.height, destination.planes, destination.strides);
    return rows == destination.height;
}

}  // namespace d3d9
