/*
 * Lays out one YUV 4:2:0 picture in a single allocation, Y first and the two chroma planes behind
 * it, and hands out views of it. The buffer keeps ownership, so a view is valid only until a call
 * with another size replaces the memory.
 */
#include "PlaneBuffer.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace d3d9 {

namespace {
constexpr int kRowAlignment = 64;  // keeps libswscale and libyuv on their aligned SIMD rows

int AlignRow(int bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }
}  // namespace

void PlaneBuffer::FreeBytes::operator()(uint8_t* bytes) const { av_free(bytes); }

ImageView PlaneBuffer::Planes(int width, int height) {
    if (m_bytes && m_view.width == width && m_view.height == height) return m_view;
    ImageView view;
    view.format = AV_PIX_FMT_YUV420P;
    view.width = width;
    view.height = height;
    // A width of 854 gives a luma stride of 896 and, from 427 chroma samples, a chroma stride of
    // 448.
    view.strides[0] = AlignRow(width);
    view.strides[1] = view.strides[2] = AlignRow((width + 1) / 2);
    const size_t luma = static_cast<size_t>(view.strides[0]) * height;
    const size_t chroma = static_cast<size_t>(view.strides[1]) * ((height + 1) / 2);
    m_bytes.reset(static_cast<uint8_t*>(av_malloc(luma + 2 * chroma)));
    if (!m_bytes) return ImageView();
    view.planes[0] = m_bytes.get();
    view.planes[1] = view.planes[0] + luma;
    view.planes[2] = view.planes[1] + chroma;
    m_view = view;
    return view;
}

}  // namespace d3d9
