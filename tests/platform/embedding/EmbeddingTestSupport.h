#pragma once
// What the embedding tests share: a child window class that records its
// messages and paints itself in one colour.
#include <vector>

#include "HostLoop.h"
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
