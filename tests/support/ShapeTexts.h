#pragma once
// Shape texts in the control's format ([[x,y],...], shapes joined by ";"),
// in picture pixels, for the tests and benchmarks that push shapes.
#include <string>

namespace testsupport {

// The closed rectangle with corners (x0, y0) and (x1, y1): 5 points.
std::string RectangleText(int x0, int y0, int x1, int y1);

// columns x rows small closed ellipses of 15 corners (16 points each), one
// centred in each cell of cellWidth x cellHeight from the picture's origin.
// 64 x 64 of them are 4096 shapes of 65536 points in all.
std::string OutlineGridText(int columns, int rows, int cellWidth, int cellHeight);

}  // namespace testsupport
