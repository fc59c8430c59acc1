#include "SurfaceStretcher.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace d3d9 {

namespace {
constexpr int kRowAlignment = 64;  // keeps libswscale on its aligned SIMD paths

int AlignRow(int bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }
}  // namespace

void SurfaceStretcher::FreeBytes::operator()(uint8_t* bytes) const { av_free(bytes); }

ImageView SurfaceStretcher::Intermediate(int width, int height) {
    if (m_planes && m_intermediate.width == width && m_intermediate.height == height) return m_intermediate;
    ImageView view;
    view.format = AV_PIX_FMT_YUV420P;
    view.width = width;
    view.height = height;
    view.strides[0] = AlignRow(width);
    view.strides[1] = view.strides[2] = AlignRow((width + 1) / 2);
    size_t luma = static_cast<size_t>(view.strides[0]) * height;
    size_t chroma = static_cast<size_t>(view.strides[1]) * ((height + 1) / 2);
    m_planes.reset(static_cast<uint8_t*>(av_malloc(luma + 2 * chroma)));
    if (!m_planes) return ImageView();
    view.planes[0] = m_planes.get();
    view.planes[1] = view.planes[0] + luma;
    view.planes[2] = view.planes[1] + chroma;
    m_intermediate = view;
    return view;
}

bool SurfaceStretcher::Stretch(const ImageView& source, const ImageView& destination, int swsFlags) {
    bool sameSize = source.width == destination.width && source.height == destination.height;
    if (sameSize || source.format != AV_PIX_FMT_YUV420P) return m_converter.Convert(source, destination, swsFlags);
    ImageView scaled = Intermediate(destination.width, destination.height);
    if (!scaled.planes[0]) return false;
    return m_scaler.Convert(source, scaled, swsFlags) && m_converter.Convert(scaled, destination, swsFlags);
}

}  // namespace d3d9
