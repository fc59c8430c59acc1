#pragma once
// The demo's shape step (runs while the clip plays).
#include <string>
#include <vector>

#include <windows.h>

#include "CQuilletCtrl.h"
#include "QuilletWnd.h"

// Draws a rectangle and a polygon over the playing video with injected mouse
// input, pushes one shape as the host, writes a screenshot of the host window
// with the outlines over the video into `shots` and clears the overlay again.
// The control's sink prints the shape events and records their types in
// `eventTypes`. True when both drawn shapes were reported.
bool DemoShapes(CQuilletCtrl& ctrl, QuilletWnd& wnd, HWND host, const std::string& shots,
                const std::vector<LONG>& eventTypes);
