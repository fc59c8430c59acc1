#include "PictureReducer.h"

#include <algorithm>

extern "C" {
#include <libswscale/swscale.h>
}

void PictureReducer::ScalerFree::operator()(SwsContext* context) const { sws_freeContext(context); }

bool PictureReducer::Reduce(const Planes& source, int left, int top, int width, int height, const TargetPlanes& target,
                            int targetWidth, int targetHeight) {
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 || left < 0 || top < 0 || left % 2 ||
        top % 2)
        return false;
    const int sizes[4] = {width, height, targetWidth, targetHeight};
    if (!m_scaler || !std::equal(sizes, sizes + 4, m_sizes)) {
        m_scaler.reset(sws_getContext(width, height, AV_PIX_FMT_YUV420P, targetWidth, targetHeight, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_scaler) return false;
        std::copy(sizes, sizes + 4, m_sizes);
    }
    const uint8_t* from[4] = {};
    int fromPitch[4] = {};
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        from[p] = source.plane[p] + static_cast<size_t>(top >> shift) * source.pitch[p] + (left >> shift);
        fromPitch[p] = source.pitch[p];
    }
    uint8_t* to[4] = {target.plane[0], target.plane[1], target.plane[2], nullptr};
    int toPitch[4] = {target.pitch[0], target.pitch[1], target.pitch[2], 0};
    return sws_scale(m_scaler.get(), from, fromPitch, 0, height, to, toPitch) == targetHeight;
}
