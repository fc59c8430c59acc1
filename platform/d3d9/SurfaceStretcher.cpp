/*
 * Brings a picture to the size and format of a destination in up to three steps: scaling in YUV
 * planes, conversion, and a row copy out of a padded buffer. Stretch decides whether to scale
 * first, and ConvertInto decides whether the conversion may write straight to the destination.
 * Both intermediate pictures are kept between calls and replaced when their size, or the RGB
 * format, changes.
 */
#include "SurfaceStretcher.h"

#include <cstring>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
}

namespace d3d9 {

namespace {
constexpr int kRowAlignment = 64;  // keeps libswscale on its aligned SIMD paths
constexpr int kPixelGroup = 16;    // packed-RGB output is written in groups of this many pixels

bool IsPackedRgb(AVPixelFormat format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) && descriptor->nb_components >= 3 &&
           !(descriptor->flags & AV_PIX_FMT_FLAG_PLANAR);
}

int AlignRow(int bytes) { return (bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment; }
}  // namespace

void SurfaceStretcher::FreeBytes::operator()(uint8_t* bytes) const { av_free(bytes); }

ImageView SurfaceStretcher::Intermediate(int width, int height) {
    // The pointer is tested as well as the size because a failed allocation leaves the old
    // dimensions in m_intermediate with no memory behind them.
    if (m_planes && m_intermediate.width == width && m_intermediate.height == height) return m_intermediate;
    ImageView view;
    view.format = AV_PIX_FMT_YUV420P;
    view.width = width;
    view.height = height;
    view.strides[0] = AlignRow(width);
    // Chroma is halved rounding up, so an odd width or height keeps a sample for its last column
    // or row.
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

ImageView SurfaceStretcher::RgbIntermediate(const ImageView& destination) {
    if (m_rgbBytes && m_rgb.width == destination.width && m_rgb.height == destination.height &&
        m_rgb.format == destination.format)
        return m_rgb;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(destination.format);
    // Padded bits count the unused byte of formats such as BGR0, giving 4 bytes per pixel rather
    // than 3.
    const int bytesPerPixel = av_get_padded_bits_per_pixel(descriptor) / 8;
    // Room for whole pixel groups: a width of 854 becomes 864, or 3456 bytes at 4 bytes per pixel,
    // which is already a multiple of 64. The view still reports 854, so the picture is not
    // stretched into the padding.
    const int paddedWidth = (destination.width + kPixelGroup - 1) / kPixelGroup * kPixelGroup;
    ImageView view;
    view.format = destination.format;
    view.width = destination.width;
    view.height = destination.height;
    view.strides[0] = AlignRow(paddedWidth * bytesPerPixel);
    m_rgbBytes.reset(static_cast<uint8_t*>(av_malloc(static_cast<size_t>(view.strides[0]) * view.height)));
    if (!m_rgbBytes) return ImageView();
    view.planes[0] = m_rgbBytes.get();
    m_rgb = view;
    return view;
}

bool SurfaceStretcher::ConvertInto(const ImageView& source, const ImageView& destination, int swsFlags) {
    // Whole groups end exactly at the row's end when the width divides by 16, so no detour is
    // needed.
    if (destination.width % kPixelGroup == 0 || !IsPackedRgb(destination.format))
        return m_converter.Convert(source, destination, swsFlags);
    ImageView aligned = RgbIntermediate(destination);
    if (!aligned.planes[0] || !m_converter.Convert(source, aligned, swsFlags)) return false;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(destination.format);
    // Only the visible pixels are copied: 854 of them at 4 bytes make 3416, leaving the padding
    // behind. The two strides can differ, hence one copy per row.
    const size_t rowBytes = static_cast<size_t>(destination.width) * (av_get_padded_bits_per_pixel(descriptor) / 8);
    for (int y = 0; y < destination.height; ++y)
        std::memcpy(destination.planes[0] + static_cast<size_t>(y) * destination.strides[0],
                    aligned.planes[0] + static_cast<size_t>(y) * aligned.strides[0], rowBytes);
    return true;
}

bool SurfaceStretcher::Stretch(const ImageView& source, const ImageView& destination, int swsFlags) {
    bool sameSize = source.width == destination.width && source.height == destination.height;
    if (sameSize || source.format != AV_PIX_FMT_YUV420P) return ConvertInto(source, destination, swsFlags);
    ImageView scaled = Intermediate(destination.width, destination.height);
    if (!scaled.planes[0]) return false;
    // Separate converters keep separate contexts; sharing one would rebuild it twice per call,
    // since the two steps differ in formats.
    return m_scaler.Convert(source, scaled, swsFlags) && ConvertInto(scaled, destination, swsFlags);
}

}  // namespace d3d9
