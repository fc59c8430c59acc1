#include "PictureReducer.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// One plane reduced by N in both directions: each output pixel is the
// rounded mean of an N x N square. Each output row sums its N source rows
// into `sums` first, so both loops run over contiguous memory; the loops are
// written for the vectorizer, and an AVX2 copy is chosen at load time where
// the processor has it.
template <int N>
__attribute__((target_clones("default", "avx2"))) void BoxPlane(const uint8_t* source, int sourcePitch,
                                                                 uint8_t* target, int targetPitch, int width,
                                                                 int height, uint16_t* sums) {
    constexpr uint16_t kArea = N * N;  // 255 * 16 still fits the sums
    const int sourceWidth = width * N;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source + static_cast<size_t>(y) * N * sourcePitch;
        for (int x = 0; x < sourceWidth; ++x)
            sums[x] = row[x];
        for (int r = 1; r < N; ++r) {
            const uint8_t* next = row + static_cast<size_t>(r) * sourcePitch;
            for (int x = 0; x < sourceWidth; ++x)
                sums[x] = static_cast<uint16_t>(sums[x] + next[x]);
        }
        uint8_t* out = target + static_cast<size_t>(y) * targetPitch;
        for (int x = 0; x < width; ++x) {
            uint16_t sum = 0;
            for (int k = 0; k < N; ++k)
                sum = static_cast<uint16_t>(sum + sums[x * N + k]);
            out[x] = static_cast<uint8_t>(static_cast<uint16_t>(sum + kArea / 2) / kArea);
        }
    }
}

}  // namespace

void PictureReducer::ScalerFree::operator()(SwsContext* context) const { sws_freeContext(context); }

bool PictureReducer::ReduceByBox(const Planes& source, int left, int top, int width, int height,
                                 const TargetPlanes& target, int targetWidth, int targetHeight) {
    // Whole chroma squares too: the shown size is even.
    if (targetWidth % 2 || targetHeight % 2 || width % targetWidth || height % targetHeight) return false;
    const int factor = width / targetWidth;
    if (factor != height / targetHeight || factor < 2 || factor > 4) return false;
    void (*box)(const uint8_t*, int, uint8_t*, int, int, int, uint16_t*) =
        factor == 2 ? &BoxPlane<2> : factor == 3 ? &BoxPlane<3> : &BoxPlane<4>;
    std::vector<uint16_t> sums(static_cast<size_t>(width));
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        const uint8_t* from = source.plane[p] + static_cast<size_t>(top >> shift) * source.pitch[p] + (left >> shift);
        box(from, source.pitch[p], target.plane[p], target.pitch[p], targetWidth >> shift, targetHeight >> shift,
            sums.data());
    }
    return true;
}

bool PictureReducer::Reduce(const Planes& source, int left, int top, int width, int height, const TargetPlanes& target,
                            int targetWidth, int targetHeight) {
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 || left < 0 || top < 0 || left % 2 ||
        top % 2)
        return false;
    if (ReduceByBox(source, left, top, width, height, target, targetWidth, targetHeight)) return true;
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
