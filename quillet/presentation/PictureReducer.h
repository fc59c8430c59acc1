#pragma once
// Scales a rectangle of a 4:2:0 picture down into 4:2:0 planes of the size it
// is shown at. The renderer reduces a picture it may keep (its planes outlive
// the call) straight from the decoder's buffer, without first copying it
// whole into a surface.
//
// A reduction by a whole factor of 2, 3 or 4 in both directions (4K into
// 1280x720 or 1920x1080, 1080p into 960x540), or to two thirds (1080p into
// 1280x720, 4K into 2560x1440), takes the mean of the source pixels each
// output pixel covers (an area filter, about a third of libswscale's bilinear
// cost). Any other goes through libswscale's bilinear filter, the same filter
// and the same two steps (scale in YUV, then convert at the shown size) the
// device's StretchRect takes; where that reduction is by 2 or more in a
// direction, the picture is first averaged by the whole factor (up to 4) that
// leaves it no smaller than shown, so the bilinear filter reads a fraction of
// the pixels (a D1 picture in a 240x135 tile of an 8x8 wall: 2 across, 4
// down, less than half the cost). Below 2 in both directions the picture
// looks exactly as it did when the device reduced it.
//
// Owned by one renderer and called under its lock; keeps its scaler between
// pictures of the same sizes.
#include <cstdint>
#include <memory>
#include <vector>

struct SwsContext;

class PictureReducer {
public:
    // Planes of a 4:2:0 picture: Y, U, V with their pitches.
    struct Planes {
        const unsigned char* plane[3] = {};
        int pitch[3] = {};
    };
    struct TargetPlanes {
        unsigned char* plane[3] = {};
        int pitch[3] = {};
    };

    // The width x height rectangle at (left, top) of source (left and top
    // even) into a targetWidth x targetHeight picture; false when libswscale
    // cannot do it.
    bool Reduce(const Planes& source, int left, int top, int width, int height, const TargetPlanes& target,
                int targetWidth, int targetHeight);

private:
    // The area filter, where the reduction is by a ratio it handles.
    bool ReduceByArea(const Planes& source, int left, int top, int width, int height,
                             const TargetPlanes& target, int targetWidth, int targetHeight);

    // The planes of source with (left, top) at their origin.
    static Planes PlanesAt(const Planes& source, int left, int top);
    // Averages source (width x height) by the whole factors that keep it no
    // smaller than the target into m_scratch, and sets width and height to
    // the averaged size; false, and nothing changed, where the reduction is
    // below 2 in both directions.
    bool Prefilter(const Planes& source, int& width, int& height, int targetWidth, int targetHeight);
    // m_scratch as the planes of a width x height picture.
    Planes Scratch(int width, int height);

    struct ScalerFree {
        void operator()(SwsContext* context) const;
    };
    std::unique_ptr<SwsContext, ScalerFree> m_scaler;
    int m_sizes[4] = {};  // width, height, target width, target height of m_scaler
    std::vector<uint8_t> m_scratch;  // the averaged picture, kept between pictures
    std::vector<uint16_t> m_sums;    // the column sums of one output row (or two), kept between pictures
};
