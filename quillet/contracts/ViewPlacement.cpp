#include "ViewPlacement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }
bool HasArea(const RECT& r) { return Width(r) > 0 && Height(r) > 0; }

// Truncated toward zero to an integer, then toward zero to an even one.
LONG Even(double value) {
    const LONG whole = static_cast<LONG>(value);
    return whole - whole % 2;
}

// The centred rectangle with the aspect ratio of `shape` that fits inside
// `frame`, with even offsets from frame's origin.
RECT FitInside(const RECT& shape, const RECT& frame) {
    const double shapeWidth = Width(shape), shapeHeight = Height(shape);
    const double frameWidth = Width(frame), frameHeight = Height(frame);
    double fittedWidth = frameWidth;
    double fittedHeight = frameWidth * shapeHeight / shapeWidth;
    if (fittedHeight > frameHeight) {
        fittedWidth = frameHeight * shapeWidth / shapeHeight;
        fittedHeight = frameHeight;
    }
    const double x0 = (frameWidth - fittedWidth) * 0.5, y0 = (frameHeight - fittedHeight) * 0.5;
    return RECT{frame.left + Even(x0), frame.top + Even(y0), frame.left + Even(x0 + fittedWidth),
                frame.top + Even(y0 + fittedHeight)};
}

// The zoom cut to the picture, its edges widened to even ones; the whole
// picture when nothing is left.
RECT ShownPart(int videoWidth, int videoHeight, const RECT& zoom) {
    const RECT whole = {0, 0, videoWidth, videoHeight};
    if (!HasArea(zoom)) return whole;
    RECT part = {std::max<LONG>(zoom.left, 0), std::max<LONG>(zoom.top, 0), std::min<LONG>(zoom.right, videoWidth),
                 std::min<LONG>(zoom.bottom, videoHeight)};
    if (!HasArea(part)) return whole;
    part.left -= part.left & 1;
    part.top -= part.top & 1;
    part.right = std::min<LONG>(part.right + (part.right & 1), videoWidth);
    part.bottom = std::min<LONG>(part.bottom + (part.bottom & 1), videoHeight);
    return part;
}

// a * b / c rounded toward minus infinity, in 64 bits.
LONG FloorMulDiv(int64_t a, int64_t b, int64_t c) {
    const int64_t n = a * b;
    int64_t q = n / c;
    if ((n % c != 0) && ((n < 0) != (c < 0))) --q;
    return static_cast<LONG>(q);
}

// Keeps [from, from + size) inside [0, limit) by shifting it.
LONG Within(LONG from, LONG size, LONG limit) { return std::clamp<LONG>(from, 0, std::max<LONG>(limit - size, 0)); }

}  // namespace

ViewPlacement PlaceView(int videoWidth, int videoHeight, const RECT& client, int aspectMode, const RECT& zoom) {
    ViewPlacement placement;
    placement.source = ShownPart(videoWidth, videoHeight, zoom);
    placement.destination = client;
    // Rectangles without area have no aspect ratio to keep.
    if (!HasArea(placement.source) || !HasArea(placement.destination)) return placement;
    if (aspectMode == AspectFit)
        placement.destination = FitInside(placement.source, placement.destination);
    else if (aspectMode == AspectFill)
        placement.source = FitInside(placement.destination, placement.source);
    return placement;
}

POINT ClientToVideo(const ViewPlacement& p, POINT client) {
    return POINT{p.source.left + FloorMulDiv(client.x - p.destination.left, Width(p.source), Width(p.destination)),
                 p.source.top + FloorMulDiv(client.y - p.destination.top, Height(p.source), Height(p.destination))};
}

RECT ZoomToClientRect(const ViewPlacement& placement, POINT a, POINT b, int videoWidth, int videoHeight) {
    const POINT from = ClientToVideo(placement, a), to = ClientToVideo(placement, b);
    const RECT zoom = {std::clamp<LONG>(std::min(from.x, to.x), 0, videoWidth),
                       std::clamp<LONG>(std::min(from.y, to.y), 0, videoHeight),
                       std::clamp<LONG>(std::max(from.x, to.x), 0, videoWidth),
                       std::clamp<LONG>(std::max(from.y, to.y), 0, videoHeight)};
    if (Width(zoom) < kMinZoomSize || Height(zoom) < kMinZoomSize) return RECT{0, 0, 0, 0};
    return zoom;
}

RECT ZoomByWheel(const RECT& current, POINT at, int notches, int videoWidth, int videoHeight) {
    const RECT shown = ShownPart(videoWidth, videoHeight, current);
    const double factor = std::pow(0.8, notches);
    const LONG width = std::max<LONG>(std::lround(Width(shown) * factor), kMinZoomSize);
    const LONG height = std::max<LONG>(std::lround(Height(shown) * factor), kMinZoomSize);
    if (width >= videoWidth && height >= videoHeight) return RECT{0, 0, 0, 0};
    // The fraction of the shown part left of and above the pointed pixel's
    // centre stays so in the new part.
    const double x = at.x + 0.5, y = at.y + 0.5;
    const double fx = (x - shown.left) / Width(shown), fy = (y - shown.top) / Height(shown);
    const LONG left = Within(std::lround(x - fx * width), width, videoWidth);
    const LONG top = Within(std::lround(y - fy * height), height, videoHeight);
    return RECT{left, top, std::min<LONG>(left + width, videoWidth), std::min<LONG>(top + height, videoHeight)};
}
