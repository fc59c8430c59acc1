#pragma once
// StretchRect's pixel work: scales and converts a picture onto a rectangle of
// the back buffer. A YUV picture that changes size is scaled in its own 4:2:0
// planes first and converted to RGB at the destination size afterwards: both
// steps have SIMD paths in libswscale, while its combined scale-and-convert
// to packed RGB does not, and is about 40% slower. libswscale's packed-RGB
// SIMD output writes whole groups of pixels, up to 15 past the end of a row,
// so a destination whose width is not a multiple of 16 is converted into an
// aligned buffer first and copied row by row: nothing outside the destination
// rectangle (or past the end of the surface) is ever written. Owned by one
// device and called under its serialisation.
#include <memory>

#include "SwscaleImageConverter.h"

namespace d3d9 {

class SurfaceStretcher {
public:
    // Answers false when libswscale cannot do it.
    bool Stretch(const ImageView& source, const ImageView& destination, int swsFlags);

private:
    struct FreeBytes {
        void operator()(uint8_t* bytes) const;
    };
    // The scaled planes of the last destination size.
    ImageView Intermediate(int width, int height);
    // An aligned packed-RGB picture of the destination's size and format.
    ImageView RgbIntermediate(const ImageView& destination);
    // Converts into `destination` without writing outside it.
    bool ConvertInto(const ImageView& source, const ImageView& destination, int swsFlags);

    SwscaleImageConverter m_scaler;
    SwscaleImageConverter m_converter;
    std::unique_ptr<uint8_t, FreeBytes> m_planes;
    ImageView m_intermediate;
    std::unique_ptr<uint8_t, FreeBytes> m_rgbBytes;
    ImageView m_rgb;
};

}  // namespace d3d9
