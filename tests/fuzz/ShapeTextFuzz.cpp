// Feeds arbitrary host texts to the PushMultiShape reader. Every shape it
// accepts has at least 5 points and, written back as a shape text and read
// again, is the same shape.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ShapeText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const PointList& shape : ParseMultiShape(text)) {
        if (shape.size() < 5) __builtin_trap();
        const std::vector<PointList> again = ParseMultiShape(FormatShapeText(shape));
        if (again.size() != 1 || again[0].size() != shape.size()) __builtin_trap();
        for (size_t i = 0; i < shape.size(); ++i)
            if (again[0][i].x != shape[i].x || again[0][i].y != shape[i].y) __builtin_trap();
    }
    return 0;
}
