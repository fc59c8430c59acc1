#pragma once
// The common case of StretchRect through libyuv, which does it in about half
// libswscale's time: a 4:2:0 picture scaled bilinearly onto 32-bit BGRA or
// BGRX, as BT.601 limited range to full-range RGB. The picture is scaled in
// its own planes first when the size changes (fewer pixels to convert on a
// downscale) and converted at the destination size. libyuv writes each row
// exactly to the destination's width, so nothing outside it is touched.
// Owned by one device and called under its serialisation.
#include "PlaneBuffer.h"
#include "SwscaleImageConverter.h"

namespace d3d9 {

class LibyuvStretcher {
public:
    // True for what Stretch does: YUV420P onto BGRA or BGR0, bilinear.
    static bool Handles(const ImageView& source, const ImageView& destination, int swsFlags);
    // False when it cannot (no memory for the scaled planes).
    bool Stretch(const ImageView& source, const ImageView& destination);

private:
    PlaneBuffer m_scaled;
};

}  // namespace d3d9
