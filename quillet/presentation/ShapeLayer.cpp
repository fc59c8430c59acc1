#include "ShapeLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Diagnostics.h"

namespace {
typedef std::lock_guard<std::mutex> LayerLock;

// Narrows [t0, t1] to the part of p + t * d within [low, high].
bool Narrow(double p, double d, double low, double high, double& t0, double& t1) {
    if (d == 0) return p >= low && p <= high;
    double a = (low - p) / d, b = (high - p) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
    return t0 <= t1;
}
}  // namespace

bool ShapeLayer::Add(const PointList& points) {
    LayerLock lock(m_lock);
    if (m_shapes.size() >= kMaxShapes || points.size() > kMaxPoints - m_pointCount) {
        if (!m_dropLogged) {
            LogError("Direct3d9Render::AddShape() overlay full, further shapes dropped; shapes:", m_shapes.size(),
                     " points:", m_pointCount);
            m_dropLogged = true;
        }
        return false;
    }
    m_shapes.push_back(points);
    m_pointCount += points.size();
    ++m_generation;
    return true;
}

void ShapeLayer::Clear() {
    LayerLock lock(m_lock);
    m_shapes.clear();
    m_pointCount = 0;
    m_rasterMapping = OverlayMapping();  // the next build starts from an empty raster
    m_rastered = 0;
    m_built.reset();
    ++m_generation;
}

size_t ShapeLayer::ShapeCount() const {
    LayerLock lock(m_lock);
    return m_shapes.size();
}

std::shared_ptr<const LayerRuns> ShapeLayer::Build(const OverlayMapping& mapping) {
    LayerLock lock(m_lock);
    const uint64_t generation = m_generation.load();
    if (m_built && m_built->generation == generation && m_built->mapping == mapping) return m_built;
    auto built = std::make_shared<LayerRuns>();
    built->generation = generation;
    built->mapping = mapping;
    if (!m_shapes.empty()) {
        // Shapes only accumulate between clears, so at an unchanged mapping
        // the raster needs just the shapes added since.
        if (mapping != m_rasterMapping) ResetRaster(mapping);
        for (; m_rastered < m_shapes.size(); ++m_rastered)
            DrawShape(m_shapes[m_rastered]);
        built->runs = ExtractRuns();
    }
    m_built = built;
    return built;
}

void ShapeLayer::ResetRaster(const OverlayMapping& mapping) {
    m_rasterMapping = mapping;
    m_raster.assign(static_cast<size_t>(mapping.targetWidth) * mapping.targetHeight, 0);
    m_rastered = 0;
}

// An open strip through the points in order, as the device draws it: each
// segment covers its first pixel but not its last, so a one-point shape
// covers nothing and a closed outline is drawn through its repeated start.
void ShapeLayer::DrawShape(const PointList& points) {
    for (size_t i = 1; i < points.size(); ++i) {
        DrawSegment(m_rasterMapping.MapX(points[i - 1].x), m_rasterMapping.MapY(points[i - 1].y),
                    m_rasterMapping.MapX(points[i].x), m_rasterMapping.MapY(points[i].y));
    }
}

// Pixel centres on integer coordinates; the segment is first cut to the
// raster plus a one-pixel margin, so a far-off host point costs no more than
// the visible part of its line.
void ShapeLayer::DrawSegment(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const int width = m_rasterMapping.targetWidth, height = m_rasterMapping.targetHeight;
    const double dx = static_cast<double>(x1 - x0), dy = static_cast<double>(y1 - y0);
    double t0 = 0, t1 = 1;
    if (!Narrow(static_cast<double>(x0), dx, -1.0, width, t0, t1) ||
        !Narrow(static_cast<double>(y0), dy, -1.0, height, t0, t1))
        return;
    const bool endCut = t1 < 1;
    const int fromX = static_cast<int>(std::floor(x0 + dx * t0 + 0.5));
    const int fromY = static_cast<int>(std::floor(y0 + dy * t0 + 0.5));
    const int stepsX = static_cast<int>(std::floor(x0 + dx * t1 + 0.5)) - fromX;
    const int stepsY = static_cast<int>(std::floor(y0 + dy * t1 + 0.5)) - fromY;
    const int steps = std::max(std::abs(stepsX), std::abs(stepsY));
    const int last = endCut ? steps : steps - 1;  // the end pixel belongs to the next segment
    for (int i = 0; i <= last; ++i) {
        const double f = steps == 0 ? 0.0 : static_cast<double>(i) / steps;
        const int x = fromX + static_cast<int>(std::lround(f * stepsX));
        const int y = fromY + static_cast<int>(std::lround(f * stepsY));
        if (x >= 0 && y >= 0 && x < width && y < height) m_raster[static_cast<size_t>(y) * width + x] = 1;
    }
}

std::vector<LayerRun> ShapeLayer::ExtractRuns() const {
    std::vector<LayerRun> runs;
    const int width = m_rasterMapping.targetWidth, height = m_rasterMapping.targetHeight;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = m_raster.data() + static_cast<size_t>(y) * width;
        const uint8_t* end = row + width;
        const uint8_t* at = row;
        while ((at = static_cast<const uint8_t*>(std::memchr(at, 1, static_cast<size_t>(end - at))))) {
            const uint8_t* stop = at;
            while (stop < end && *stop)
                ++stop;
            runs.push_back(LayerRun{y, static_cast<int>(at - row), static_cast<int>(stop - row)});
            at = stop;
        }
    }
    return runs;
}
