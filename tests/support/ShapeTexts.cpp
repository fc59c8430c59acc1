/*
 * Builds shape texts from bracketed integer pairs, where an outline closes by repeating its first
 * point and semicolons separate outlines.
 */
#include "ShapeTexts.h"

#include <cmath>

namespace testsupport {

namespace {
std::string Pair(long x, long y) { return "[" + std::to_string(x) + "," + std::to_string(y) + "]"; }
}  // namespace

std::string RectangleText(int x0, int y0, int x1, int y1) {
    return "[" + Pair(x0, y0) + "," + Pair(x1, y0) + "," + Pair(x1, y1) + "," + Pair(x0, y1) + "," + Pair(x0, y0) + "]";
}

std::string OutlineGridText(int columns, int rows, int cellWidth, int cellHeight) {
    const double kPi = 3.14159265358979;
    std::string text;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            if (!text.empty()) text += ";";
            text += "[";
            for (int i = 0; i <= 15; ++i) {
                // The modulo brings point 15 back to angle 0, so 16 pairs describe 15 corners and
                // the last equals the first exactly. In a 30 by 16 cell at the origin both are
                // [27,8]: 15 + 12 and 8 + 0.
                const double angle = 2 * kPi * (i % 15) / 15;
                text += Pair(col * cellWidth + cellWidth / 2 + std::lround(0.4 * cellWidth * std::cos(angle)),
                             row * cellHeight + cellHeight / 2 + std::lround(0.4 * cellHeight * std::sin(angle)));
                text += i < 15 ? "," : "]";
            }
        }
    return text;
}

}  // namespace testsupport
