#pragma once
// The demo's shape lines (run while the clip plays in view 1 of a single
// view whose window sits at the screen's origin).
#include <string>

// Script lines that draw a rectangle (click, move, click) and a polygon
// (three clicks and a double click) over the playing video with mouse input,
// wait for both shape events, push one shape as the host, write
// `<shots>/3-shapes.png` with the outlines over the video and clear the
// overlay again.
std::string ShapesScript(const std::string& shots);
