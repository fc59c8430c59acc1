#pragma once
// What the embedding tests share: a child window class that records its
// messages and paints itself in one colour, and dispatching the way a
// host's main loop does (waiting on the wakeup descriptor).
#include <functional>
#include <vector>

#include "NativeEmbedding.h"
#include "windows.h"

struct ChildMessage {
    HWND hwnd;
    UINT message;
    int x, y;  // the lParam's two halves
};

// Recorded on the owner thread (the test's), in order.
std::vector<ChildMessage>& ChildMessages();
// Messages of these kinds that hwnd got, in order.
std::vector<ChildMessage> MessagesOf(HWND hwnd, std::initializer_list<UINT> kinds);

// A CS_DBLCLKS window that paints itself in colour: a visible child of
// parent, or a hidden top-level without one.
HWND CreatePaintedChild(HWND parent, RECT rect, COLORREF colour);

// Runs DispatchPendingMessages whenever the wakeup descriptor is readable
// (looking at done() at least every 50 ms, for conditions outside this
// process) until done() or timeoutMs.
bool DispatchUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Whether the wakeup descriptor turns readable within timeoutMs.
bool WakesWithin(int timeoutMs);
