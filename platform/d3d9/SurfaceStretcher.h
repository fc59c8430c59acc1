#pragma once
// StretchRect's pixel work: scales and converts a picture onto a rectangle of
// the back buffer. A YUV picture that changes size is scaled in its own 4:2:0
// planes first and converted to RGB at the destination size afterwards: both
// steps have SIMD paths in libswscale, while its combined scale-and-convert
// to packed RGB does not, and is about 40% slower. Owned by one device and
// called under its serialisation.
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

    SwscaleImageConverter m_scaler;
    SwscaleImageConverter m_converter;
    std::unique_ptr<uint8_t, FreeBytes> m_planes;
    ImageView m_intermediate;
};

}  // namespace d3d9
