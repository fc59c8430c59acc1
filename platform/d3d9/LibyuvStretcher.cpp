/*
 * Converts a YUV420P picture to 32-bit BGRA through libyuv, going through scaled planes in
 * m_scaled only when the sizes differ. Callers need a true answer from Handles first, because
 * Stretch itself checks neither the formats nor the filter.
 */
#include "LibyuvStretcher.h"

#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

extern "C" {
#include <libswscale/swscale.h>
}

namespace d3d9 {

bool LibyuvStretcher::Handles(const ImageView& source, const ImageView& destination, int swsFlags) {
    // The flags are compared as a whole, so bilinear combined with any other swscale flag is
    // turned down.
    return swsFlags == SWS_BILINEAR && source.format == AV_PIX_FMT_YUV420P &&
           (destination.format == AV_PIX_FMT_BGRA || destination.format == AV_PIX_FMT_BGR0);
}

bool LibyuvStretcher::Stretch(const ImageView& source, const ImageView& destination) {
    ImageView picture = source;
    // At equal sizes `picture` stays a view of the source and no planes are requested. A failure
    // while scaling returns before the destination is touched.
    if (source.width != destination.width || source.height != destination.height) {
        picture = m_scaled.Planes(destination.width, destination.height);
        if (!picture.planes[0] ||
            libyuv::I420Scale(source.planes[0], source.strides[0], source.planes[1], source.strides[1],
                              source.planes[2], source.strides[2], source.width, source.height, picture.planes[0],
                              picture.strides[0], picture.planes[1], picture.strides[1], picture.planes[2],
                              picture.strides[2], picture.width, picture.height, libyuv::kFilterBilinear) != 0)
            return false;
    }
    // libyuv's ARGB is B, G, R, A in memory, with A = 255: BGRA, and BGR0
    // whose fourth byte nobody reads.
    return libyuv::I420ToARGB(picture.planes[0], picture.strides[0], picture.planes[1], picture.strides[1],
                              picture.planes[2], picture.strides[2], destination.planes[0], destination.strides[0],
                              destination.width, destination.height) == 0;
}

}  // namespace d3d9
