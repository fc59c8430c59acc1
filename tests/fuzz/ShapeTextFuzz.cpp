// Feeds arbitrary text to PushMultiShape's parser and what it keeps to the
// renderer's shape layer. Every kept shape has at least 5 points, writes back
// as an event text that parses to the same shape alone, and rasterises into
// runs that lie inside the target, whatever its points (far off, negative,
// the 32-bit extremes) and whatever the mapping the first bytes choose.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ShapeLayer.h"
#include "ShapeText.h"

namespace {
int Byte(const uint8_t* data, size_t size, size_t at) { return at < size ? data[at] : 0; }

bool Same(const PointList& a, const PointList& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<PointList> shapes = ParseMultiShape(text);
    for (const PointList& shape : shapes) {
        if (shape.size() < 5) std::abort();
        const std::vector<PointList> again = ParseMultiShape(FormatShapeText(shape));
        if (again.size() != 1 || !Same(again[0], shape)) std::abort();
    }

    OverlayMapping mapping;
    mapping.sourceWidth = 1 + Byte(data, size, 0) * 8;
    mapping.sourceHeight = 1 + Byte(data, size, 1) * 8;
    mapping.destinationWidth = Byte(data, size, 2) * 4;
    mapping.destinationHeight = Byte(data, size, 3) * 4;
    mapping.targetWidth = 1 + Byte(data, size, 2) % 64;
    mapping.targetHeight = 1 + Byte(data, size, 3) % 48;
    ShapeLayer layer;
    for (const PointList& shape : shapes)
        layer.Add(shape);
    for (const LayerRun& run : layer.Build(mapping)->runs) {
        if (run.y < 0 || run.y >= mapping.targetHeight || run.x0 < 0 || run.x0 >= run.x1 ||
            run.x1 > mapping.targetWidth)
            std::abort();
    }
    return 0;
}
