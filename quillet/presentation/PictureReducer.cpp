#include "PictureReducer.h"

#include <algorithm>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

// One plane reduced by NX across and NY down: each output pixel is the
// rounded mean of an NX x NY rectangle. Each output row sums its NY source
// rows into `sums` first, so both loops run over contiguous memory; the loops
// are written for the vectorizer, and an AVX2 copy is chosen at load time
// where the processor has it.
template <int NX, int NY>
__attribute__((target_clones("default", "avx2"))) void BoxPlane(const uint8_t* source, int sourcePitch,
                                                                 uint8_t* target, int targetPitch, int width,
                                                                 int height, uint16_t* sums) {
    constexpr uint16_t kArea = NX * NY;  // 255 * 16 still fits the sums
    const int sourceWidth = width * NX;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = source + static_cast<size_t>(y) * NY * sourcePitch;
        for (int x = 0; x < sourceWidth; ++x)
            sums[x] = row[x];
        for (int r = 1; r < NY; ++r) {
            const uint8_t* next = row + static_cast<size_t>(r) * sourcePitch;
            for (int x = 0; x < sourceWidth; ++x)
                sums[x] = static_cast<uint16_t>(sums[x] + next[x]);
        }
        uint8_t* out = target + static_cast<size_t>(y) * targetPitch;
        for (int x = 0; x < width; ++x) {
            uint16_t sum = 0;
            for (int k = 0; k < NX; ++k)
                sum = static_cast<uint16_t>(sum + sums[x * NX + k]);
            out[x] = static_cast<uint8_t>(static_cast<uint16_t>(sum + kArea / 2) / kArea);
        }
    }
}

// Three columns of one row's vertical sums into two output pixels, each the
// mean of the 1.5 columns it covers (weights 2 and 1), over the 9 parts the
// vertical sums already weigh.
inline void ThirdsRow(const uint16_t* __restrict sums, uint8_t* __restrict out, int pairs) {
    constexpr uint16_t kArea = 9;  // 255 * 9 still fits the sums
    for (int x = 0; x < pairs; ++x) {
        const uint16_t left = sums[3 * x], middle = sums[3 * x + 1], right = sums[3 * x + 2];
        out[2 * x] = static_cast<uint8_t>(static_cast<uint16_t>(2 * left + middle + kArea / 2) / kArea);
        out[2 * x + 1] = static_cast<uint8_t>(static_cast<uint16_t>(middle + 2 * right + kArea / 2) / kArea);
    }
}

// One plane reduced to two thirds in both directions: each 3 x 3 square of
// source pixels gives a 2 x 2 square, each output pixel the mean of the 1.5 x
// 1.5 source pixels it covers (weights 2 and 1 in each direction). Width and
// height are even. Each pair of output rows reads its three source rows once,
// weighing them into the upper and the lower row's sums (the two halves of
// `sums`, which holds twice the source width); laid out for the vectorizer
// like BoxPlane.
__attribute__((target_clones("default", "avx2"))) void ThirdsPlane(const uint8_t* __restrict source, int sourcePitch,
                                                                    uint8_t* __restrict target, int targetPitch,
                                                                    int width, int height, uint16_t* __restrict sums) {
    const int sourceWidth = width / 2 * 3;
    uint16_t* __restrict upper = sums;
    uint16_t* __restrict lower = sums + sourceWidth;
    for (int y = 0; y < height; y += 2) {
        const uint8_t* first = source + static_cast<size_t>(y / 2) * 3 * sourcePitch;
        const uint8_t* second = first + sourcePitch;
        const uint8_t* third = second + sourcePitch;
        for (int x = 0; x < sourceWidth; ++x) {
            upper[x] = static_cast<uint16_t>(2 * first[x] + second[x]);
            lower[x] = static_cast<uint16_t>(second[x] + 2 * third[x]);
        }
        ThirdsRow(upper, target + static_cast<size_t>(y) * targetPitch, width / 2);
        ThirdsRow(lower, target + static_cast<size_t>(y + 1) * targetPitch, width / 2);
    }
}

typedef void (*AreaPlaneFunction)(const uint8_t*, int, uint8_t*, int, int, int, uint16_t*);

// The area filter for a reduction of width x height into targetWidth x
// targetHeight, with every chroma plane reduced by the same whole ratio;
// null where there is none.
AreaPlaneFunction AreaFilterFor(int width, int height, int targetWidth, int targetHeight) {
    if (targetWidth % 2 || targetHeight % 2) return nullptr;
    if (width * 2 == targetWidth * 3 && height * 2 == targetHeight * 3)
        return targetWidth % 4 || targetHeight % 4 ? nullptr : &ThirdsPlane;
    if (width % targetWidth || height % targetHeight || width / targetWidth != height / targetHeight) return nullptr;
    switch (width / targetWidth) {
    case 2:
        return &BoxPlane<2, 2>;
    case 3:
        return &BoxPlane<3, 3>;
    case 4:
        return &BoxPlane<4, 4>;
    default:
        return nullptr;
    }
}

constexpr int kMaxBoxFactor = 4;

template <int NX, int NY>
constexpr AreaPlaneFunction BoxFor() {
    if constexpr (NX == 1 && NY == 1)
        return nullptr;
    else
        return &BoxPlane<NX, NY>;
}

// BoxPlane for a factor of 1 to 4 across and down; null for 1 by 1.
AreaPlaneFunction BoxFor(int across, int down) {
    static constexpr AreaPlaneFunction kTable[kMaxBoxFactor][kMaxBoxFactor] = {
        {BoxFor<1, 1>(), BoxFor<1, 2>(), BoxFor<1, 3>(), BoxFor<1, 4>()},
        {BoxFor<2, 1>(), BoxFor<2, 2>(), BoxFor<2, 3>(), BoxFor<2, 4>()},
        {BoxFor<3, 1>(), BoxFor<3, 2>(), BoxFor<3, 3>(), BoxFor<3, 4>()},
        {BoxFor<4, 1>(), BoxFor<4, 2>(), BoxFor<4, 3>(), BoxFor<4, 4>()}};
    return kTable[across - 1][down - 1];
}

// The largest whole factor, at most 4, by which `size` can be averaged
// before the bilinear filter takes it to `target`: no smaller than the
// target, and dividing the chroma plane's half too.
int BoxFactor(int size, int target) {
    int factor = std::min(kMaxBoxFactor, size / target);
    while (factor > 1 && size % (2 * factor) != 0)
        --factor;
    return std::max(factor, 1);
}

}  // namespace

void PictureReducer::ScalerFree::operator()(SwsContext* context) const { sws_freeContext(context); }

bool PictureReducer::ReduceByArea(const Planes& source, int left, int top, int width, int height,
                                  const TargetPlanes& target, int targetWidth, int targetHeight) {
    const AreaPlaneFunction box = AreaFilterFor(width, height, targetWidth, targetHeight);
    if (box == nullptr) return false;
    m_sums.resize(static_cast<size_t>(width) * 2);
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        const uint8_t* from = source.plane[p] + static_cast<size_t>(top >> shift) * source.pitch[p] + (left >> shift);
        box(from, source.pitch[p], target.plane[p], target.pitch[p], targetWidth >> shift, targetHeight >> shift,
            m_sums.data());
    }
    return true;
}

bool PictureReducer::Reduce(const Planes& source, int left, int top, int width, int height, const TargetPlanes& target,
                            int targetWidth, int targetHeight) {
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 || left < 0 || top < 0 || left % 2 ||
        top % 2)
        return false;
    if (ReduceByArea(source, left, top, width, height, target, targetWidth, targetHeight)) return true;
    Planes from = PlanesAt(source, left, top);
    if (Prefilter(from, width, height, targetWidth, targetHeight)) from = Scratch(width, height);
    const int sizes[4] = {width, height, targetWidth, targetHeight};
    if (!m_scaler || !std::equal(sizes, sizes + 4, m_sizes)) {
        m_scaler.reset(sws_getContext(width, height, AV_PIX_FMT_YUV420P, targetWidth, targetHeight, AV_PIX_FMT_YUV420P,
                                      SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_scaler) return false;
        std::copy(sizes, sizes + 4, m_sizes);
    }
    const uint8_t* planes[4] = {from.plane[0], from.plane[1], from.plane[2], nullptr};
    const int pitches[4] = {from.pitch[0], from.pitch[1], from.pitch[2], 0};
    uint8_t* to[4] = {target.plane[0], target.plane[1], target.plane[2], nullptr};
    int toPitch[4] = {target.pitch[0], target.pitch[1], target.pitch[2], 0};
    return sws_scale(m_scaler.get(), planes, pitches, 0, height, to, toPitch) == targetHeight;
}

PictureReducer::Planes PictureReducer::PlanesAt(const Planes& source, int left, int top) {
    Planes at;
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        at.plane[p] = source.plane[p] + static_cast<size_t>(top >> shift) * source.pitch[p] + (left >> shift);
        at.pitch[p] = source.pitch[p];
    }
    return at;
}

bool PictureReducer::Prefilter(const Planes& source, int& width, int& height, int targetWidth, int targetHeight) {
    const int across = BoxFactor(width, targetWidth), down = BoxFactor(height, targetHeight);
    const AreaPlaneFunction box = BoxFor(across, down);
    if (box == nullptr) return false;
    width /= across;
    height /= down;
    m_scratch.resize(static_cast<size_t>(width) * height * 3 / 2);
    m_sums.resize(static_cast<size_t>(width) * across);
    const Planes scratch = Scratch(width, height);
    for (int p = 0; p < 3; ++p) {
        const int shift = p == 0 ? 0 : 1;
        box(source.plane[p], source.pitch[p], const_cast<uint8_t*>(scratch.plane[p]), scratch.pitch[p],
            width >> shift, height >> shift, m_sums.data());
    }
    return true;
}

PictureReducer::Planes PictureReducer::Scratch(int width, int height) {
    Planes scratch;
    scratch.plane[0] = m_scratch.data();
    scratch.plane[1] = m_scratch.data() + static_cast<size_t>(width) * height;
    scratch.plane[2] = scratch.plane[1] + static_cast<size_t>(width / 2) * (height / 2);
    scratch.pitch[0] = width;
    scratch.pitch[1] = scratch.pitch[2] = width / 2;
    return scratch;
}
