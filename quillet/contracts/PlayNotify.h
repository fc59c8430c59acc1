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
// WM_RECORD_NOTIFY: a recording has events to report; lParam its serial.
inline constexpr UINT WM_RECORD_NOTIFY = 2026;
// WM_ZOOM_NOTIFY: a zoom gesture; LOWORD(wParam) an enZoomGesture, for
// ZOOM_WHEEL HIWORD(wParam) the signed wheel rotation and lParam the client
// point (signed 16-bit halves).
inline constexpr UINT WM_ZOOM_NOTIFY = 2027;
enum enZoomGesture {
    ZOOM_DRAGGING = 0,  // the rectangle being dragged changed (IVideoWindow::GetZoomDrag)
    ZOOM_DRAGGED = 1,   // the button went up: zoom into that rectangle
    ZOOM_WHEEL = 2,
    ZOOM_RESET = 3,  // a right click
};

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
    // The decoder refused a picture for its size; lParam: width << 16 | height,
    // each at most 65535.
    NOTIFY_PICTURE_REFUSED = 951,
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

// EVENT_TLS_REFUSED: a start failed because a TLS server's certificate was
// refused; the text names the problem. The usual start-failure error follows.
// EVENT_PICTURE_REFUSED: the stream's pictures are larger than the control
// presents and are not decoded; the text gives the size. The run goes on.
enum enEventType {
    EVENT_ERROR = 0,
    EVENT_PREVIEW_SUCCESS = 1,
    EVENT_PREVIEW_EOF = 2,
    EVENT_SHAPE = 10,
    EVENT_SNAPSHOT = 20,           // value 0: written (text: the path); -1: failed (text: why)
    EVENT_RECORD_STARTED = 21,     // text: the file
    EVENT_RECORD_STOPPED = 22,     // value: the file's duration in ms; text: the file
    EVENT_RECORD_FAILED = 23,      // text: why; what was written stays playable
    EVENT_RECORD_NEXT_FILE = 24,   // value: the file's number (2, 3, ...); text: the new file
    EVENT_ZOOM = 25,               // value 1: zoomed, 0: the whole picture; text: "left,top,right,bottom" shown
    EVENT_PLAY_SPEED = 30,       // the play speed changed; the value is the new step
    EVENT_SEEK_TIME_ERROR = 31,  // a wall-clock seek outside the played range or malformed
    EVENT_SOUND = 40,              // value 0: the view's sound is on (text "sound opened"); -1: no audio device
    EVENT_TLS_REFUSED = 50,
    EVENT_PICTURE_REFUSED = 51
};

enum DrawMode { DrawModeNone = 0, DrawModeRect = 1, DrawModeQuad = 2, DrawModePolygon = 3 };
