#pragma once
// A visible top-level window of our window layer for the benchmarks to
// present into or to host a control in; made and destroyed on one thread.
#include <windows.h>

namespace bench {

// A WS_POPUP window at (0, 0) with a width x height client area, its first
// paint handled; null on failure.
HWND MakeBenchWindow(int width, int height);

}  // namespace bench
