#pragma once
// The window of an embedded parent: a top-level window of our layer placed
// far outside the screen, each parent in a region of its own, so the popups
// its children own (placed over them in screen coordinates) lie over it
// and nowhere else, and screen hit-testing finds its windows for its pointer
// input. A child that filled the parent keeps filling it when the parent is
// resized. On its WM_DESTROY the parent's presenter ends.
//
// Threads: created, resized and destroyed on the owner thread; the region
// table is shared by all threads (its own lock).
#include "windows.h"

namespace embedding {

// The largest width and height of a parent.
constexpr int kMaxParentSize = 32767;

// A parent window of width x height on the calling thread, in a free region;
// null when none is left or the window cannot be made.
HWND CreateParentWindow(int width, int height);

}  // namespace embedding
