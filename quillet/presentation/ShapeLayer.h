#pragma once
// The finished shapes of the overlay as one layer. It keeps their points in
// picture pixels and rasterises their one-pixel outlines, at one mapping from
// picture to window pixels, into horizontal runs of covered window pixels; the
// renderer draws all runs with a single line list per picture. So the cost of
// a picture follows the covered pixels, not the number of shapes, and the
// runs are rebuilt only when the shapes or the mapping change (a shape added
// at an unchanged mapping is drawn onto the raster kept from the last build).
//
// A run keeps at most kMaxShapes shapes with kMaxPoints points in all; further
// shapes are dropped, and the first drop is logged.
//
// Threads: the control's thread adds and clears; the control's thread or the
// decoder's thread builds the runs (whichever presents next after a change).
// m_lock guards everything but m_generation. Nothing takes the renderer's
// lock while holding this one, and the renderer builds without its own lock
// held; so the control's thread waits on this lock only while the decoder's
// thread rebuilds after a change of the window or picture size.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "windows.h"

// Where the picture lands in the back buffer: a point (x, y) of the picture
// maps to (destinationX + destinationWidth * (x - sourceX) / sourceWidth,
// destinationY + destinationHeight * (y - sourceY) / sourceHeight), rounded
// down; the source is the part of the picture shown, the destination where
// it is shown, the target the back buffer's size.
struct OverlayMapping {
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
    int destinationX = 0, destinationY = 0, destinationWidth = 0, destinationHeight = 0;
    int targetWidth = 0, targetHeight = 0;

    bool Valid() const { return sourceWidth > 0 && sourceHeight > 0 && targetWidth > 0 && targetHeight > 0; }
    int64_t MapX(LONG x) const { return destinationX + FloorDiv(int64_t{destinationWidth} * (x - sourceX), sourceWidth); }
    int64_t MapY(LONG y) const {
        return destinationY + FloorDiv(int64_t{destinationHeight} * (y - sourceY), sourceHeight);
    }
    bool operator==(const OverlayMapping& o) const {
        return sourceX == o.sourceX && sourceY == o.sourceY && sourceWidth == o.sourceWidth &&
               sourceHeight == o.sourceHeight && destinationX == o.destinationX && destinationY == o.destinationY &&
               destinationWidth == o.destinationWidth && destinationHeight == o.destinationHeight &&
               targetWidth == o.targetWidth && targetHeight == o.targetHeight;
    }
    bool operator!=(const OverlayMapping& o) const { return !(*this == o); }

private:
    static int64_t FloorDiv(int64_t n, int64_t d) { return n / d - ((n % d != 0) && ((n < 0) != (d < 0))); }
};

// Covered pixels [x0, x1) of row y.
struct LayerRun {
    int y, x0, x1;
};

// The runs of every shape kept at `generation`, rasterised at `mapping`.
struct LayerRuns {
    uint64_t generation = 0;
    OverlayMapping mapping;
    std::vector<LayerRun> runs;
};

class ShapeLayer {
public:
    typedef std::vector<POINT> PointList;

    static constexpr size_t kMaxShapes = 4096;
    static constexpr size_t kMaxPoints = 65536;

    // Keeps a copy of the shape; false when the layer is full and the shape
    // was dropped.
    bool Add(const PointList& points);
    void Clear();
    // Counts every change of the shapes; a build carries the value it saw.
    uint64_t Generation() const { return m_generation.load(); }
    size_t ShapeCount() const;

    // The runs of the current shapes at `mapping` (valid).
    std::shared_ptr<const LayerRuns> Build(const OverlayMapping& mapping);

private:
    void ResetRaster(const OverlayMapping& mapping);
    void DrawShape(const PointList& points);
    void DrawSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    std::vector<LayerRun> ExtractRuns() const;

    mutable std::mutex m_lock;
    std::atomic<uint64_t> m_generation{0};
    std::vector<PointList> m_shapes;
    size_t m_pointCount = 0;
    bool m_dropLogged = false;
    // One byte per back-buffer pixel, 1 where an outline passes; holds the
    // first m_rastered shapes at m_rasterMapping.
    std::vector<uint8_t> m_raster;
    OverlayMapping m_rasterMapping;
    size_t m_rastered = 0;
    std::shared_ptr<const LayerRuns> m_built;  // the last build
};
