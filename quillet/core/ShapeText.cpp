#include "ShapeText.h"

#include <algorithm>

#include "Parameter.h"

namespace {
// Splits at every occurrence of sep, keeping empty parts.
std::vector<std::string> SplitAt(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start)) {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A shape's points from one ";" segment (fewer than 4 items: none).
PointList ParseSegment(const std::string& segment) {
    PointList points;
    std::vector<std::string> items = SplitAt(segment, ']');
    if (items.size() < 4) return points;
    for (std::string item : items) {
        if (item.empty()) continue;
        item.erase(std::remove_if(item.begin(), item.end(), [](char c) { return c == '[' || c == ']'; }), item.end());
        if (!item.empty() && item[0] == ',') item.erase(0, 1);
        size_t comma = item.find(',');
        if (comma == std::string::npos) continue;
        int32_t x = 0, y = 0;
        if (Parameter::ToInt(item.substr(0, comma), x) != 0 || Parameter::ToInt(item.substr(comma + 1), y) != 0) break;
        points.push_back(POINT{x, y});
    }
    return points;
}
}  // namespace

std::string FormatShapeText(const PointList& points) {
    std::string text = "[";
    for (const POINT& p : points)
        text += "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "],";
    // Drops the last comma; without points this would remove the opening bracket.
    if (!points.empty()) text.pop_back();
    return text + "]";
}

std::vector<PointList> ParseMultiShape(const std::string& text) {
    std::vector<PointList> shapes;
    for (const std::string& segment : SplitAt(text, ';')) {
        if (segment.empty()) continue;
        PointList points = ParseSegment(segment);
        if (points.size() >= 5) shapes.push_back(std::move(points));
    }
    return shapes;
}
