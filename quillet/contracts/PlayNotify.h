#pragma once
// The control's private window messages, notify codes, view states, play
// modes, event types and drawing modes, shared by the facade, the adapters
// and the video window.
#include "wintypes.h"

// Both are always posted to the control's window, never sent.
// WM_PLAY_NOTIFY: wParam a notify code, lParam a value that depends on it.
inline constexpr UINT WM_PLAY_NOTIFY = 2024;
// WM_SHAPE_NOTIFY: wParam 0 = the shape being drawn changed, 1 = it was closed.
inline constexpr UINT WM_SHAPE_NOTIFY = 2025;

enum enNotifyCode {
    NOTIFY_CONNECTING = 880,
    NOTIFY_FIRST_FRAME = 881,  // lParam: the run's duration in ms, 0 for live view
    NOTIFY_PLAY_PAUSE = 882,
    NOTIFY_RETRY = 883,
    NOTIFY_PROGRESS = 888,  // lParam: ms since the first picture
    NOTIFY_END = 889,       // lParam: the position the run ended at
    NOTIFY_SEEK = 890,      // lParam: target position in ms
    NOTIFY_REDRAW = 891,
    NOTIFY_START_FAILED = 901,
    NOTIFY_PARAMETER_ERROR = 902,
    NOTIFY_SIGNAL_LOST = 903,  // a live stream went away; its source is reconnecting
};

enum ViewState {
    VIEW_IDLE = 0,
    VIEW_CONNECTING = 1,
    VIEW_PLAYING = 2,
    VIEW_PAUSED = 3,
    VIEW_ENDED = 4,
    VIEW_FAILED = 5,
};

enum enPlayMode { MODE_NONE = 0, MODE_REALPLAY = 1, MODE_PLAYBACK = 2, MODE_VOD = 3 };

enum enEventType {
    EVENT_ERROR = 0,
    EVENT_PREVIEW_SUCCESS = 1,
    EVENT_PREVIEW_EOF = 2,
    EVENT_SHAPE = 10,
    EVENT_PLAY_SPEED = 30,       // the play speed changed; the value is the new step
    EVENT_SEEK_TIME_ERROR = 31,  // a wall-clock seek outside the played range or malformed
};

enum DrawMode { DrawModeNone = 0, DrawModeRect = 1, DrawModeQuad = 2, DrawModePolygon = 3 };
