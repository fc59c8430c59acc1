#pragma once
// Colour conversion and scaling of one picture into another through
// libswscale. Keeps its scaler context between calls and makes a new one only
// when sizes, formats or filter change. Not thread-safe: each owner (a device)
// calls it under its own serialisation.
extern "C" {
#include <libavutil/pixfmt.h>
}
#include <cstdint>

struct SwsContext;

namespace d3d9 {

// A picture in memory as libswscale sees it: up to three planes.
struct ImageView {
    AVPixelFormat format = AV_PIX_FMT_NONE;
    int width = 0;
    int height = 0;
    uint8_t* planes[4] = {};
    int strides[4] = {};
};

class SwscaleImageConverter {
public:
    SwscaleImageConverter() = default;
    ~SwscaleImageConverter();
    SwscaleImageConverter(const SwscaleImageConverter&) = delete;
    SwscaleImageConverter& operator=(const SwscaleImageConverter&) = delete;

    // YUV sources are read as BT.601 limited range and written as full-range
    // RGB. `swsFlags` picks the filter (SWS_BILINEAR, SWS_POINT). Answers
    // false when libswscale cannot do the conversion.
    bool Convert(const ImageView& source, const ImageView& destination, int swsFlags);

private:
    SwsContext* m_context = nullptr;
    AVPixelFormat m_sourceFormat = AV_PIX_FMT_NONE;
    AVPixelFormat m_destinationFormat = AV_PIX_FMT_NONE;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_destinationWidth = 0;
    int m_destinationHeight = 0;
    int m_flags = 0;
};

}  // namespace d3d9
