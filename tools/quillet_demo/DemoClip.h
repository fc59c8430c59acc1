#pragma once
// The demo's first step: the sample clip in one 800 x 450 view of
// quillet-host, from idle to its end.
#include "DemoHostRun.h"

// Writes 1-idle, 2-connecting, 3-playing (bar shown), 3-shapes, 4-paused
// (paused with a click on the bar's play button) and 5-ended `.png` into
// the session's screenshot folder. True when every line and wait of the
// script succeeded.
bool RunClipDemo(const DemoSession& session);

// Review playback of the sample clip from the script: at 4x (10-review-4x),
// paused and stepped three pictures on (11-review-stepped), then a seek to
// 2 s played to the end at 4x. True when every line and wait succeeded.
bool RunReviewDemo(const DemoSession& session);

// With --display: the clip playing in one view, the window left open for a
// person to use the bar, draw and double-click for full screen, until closed.
bool RunInteractiveClip(const DemoSession& session);
