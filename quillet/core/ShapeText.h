#pragma once
// The text form of shapes exchanged with the host: a shape is written as
// [[x1,y1],[x2,y2],...]; several shapes are joined with ";".
#include <string>
#include <vector>

#include "IAdapter.h"

// "[[10,20],[30,40]]" for the points (10, 20), (30, 40); "[]" for none.
std::string FormatShapeText(const PointList& points);

// The shapes of a host text that have at least 5 points, in order. Malformed
// segments and items are dropped: a pair that is not two whole decimal
// integers ends the reading of its segment.
std::vector<PointList> ParseMultiShape(const std::string& text);
