#pragma once
// Where a picture lands in its window. The part of the picture shown (the
// zoom rectangle, or the whole picture) and the aspect mode give a source
// rectangle in picture pixels and a destination rectangle in client pixels:
// the renderer stretches the one onto the other, the overlay maps shape
// points through them, and the control maps mouse points back through them.
// Plain functions of their arguments; any thread.
#include "wintypes.h"

enum enAspectMode {
    AspectStretch = 0,  // the shown part over the whole client area
    AspectFit = 1,      // the whole shown part, centred, with black bars
    AspectFill = 2,     // the client area filled, the shown part's edges cropped
};

struct ViewPlacement {
    RECT source = {0, 0, 0, 0};       // picture pixels
    RECT destination = {0, 0, 0, 0};  // client pixels
    bool Valid() const {
        return source.right > source.left && source.bottom > source.top && destination.right > destination.left &&
               destination.bottom > destination.top;
    }
};

// An empty zoom (or one outside the picture) shows the whole picture; a zoom
// is cut to the picture and widened to even edges (the picture surface's
// chroma is halved).
ViewPlacement PlaceView(int videoWidth, int videoHeight, const RECT& client, int aspectMode, const RECT& zoom);

// A client point in picture pixels (rounded down; points in a bar or beyond
// the picture map outside it). placement must be Valid.
POINT ClientToVideo(const ViewPlacement& placement, POINT client);

// The zoom that shows the picture under the client rectangle with corners a
// and b; empty when that covers less than kMinZoomSize picture pixels either
// way (a click, not a drag).
constexpr LONG kMinZoomSize = 8;
RECT ZoomToClientRect(const ViewPlacement& placement, POINT a, POINT b, int videoWidth, int videoHeight);

// The zoom after `notches` wheel notches (positive: in, each by 4/5; negative:
// out) around picture point `at`, which stays under the pointer; empty once
// it covers the whole picture. current: the zoom now (empty: none).
RECT ZoomByWheel(const RECT& current, POINT at, int notches, int videoWidth, int videoHeight);
