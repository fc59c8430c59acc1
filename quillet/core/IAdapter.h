#pragma once
// The contract of one run's source: joins a source of compressed video to a
// decoder and a renderer and reports the run's milestones by posting
// WM_PLAY_NOTIFY to the control's window. The slot order of the virtual
// functions is part of the contract.
//
// Threads: the control's thread constructs, checks, starts, queries and
// deletes it; OnDecodedFrame comes on the decoder's thread and the
// StreamClientCallback functions on the stream client's read thread.
#include <vector>

#include "IStreamClient.h"
#include "IVideoDecode.h"
#include "wintypes.h"

// Points in decoded-picture pixels, in drawing order.
typedef std::vector<POINT> PointList;

class IAdapter : public VideoDecodeCallback, public StreamClientCallback {
public:
    // Ends the run: stops the source, the decoder and the renderer.
    virtual ~IAdapter() {}

    // Start live view (device adapters) or the URL stream, rendering into
    // videoWnd. 0 or -1.
    virtual int StartRealPlay(HWND videoWnd) = 0;
    virtual int EndRealPlay() = 0;
    // Start playback of the recorded range (device adapters). 0 or -1.
    virtual int StartPlayBack(HWND videoWnd) = 0;
    virtual int EndPlayBack() = 0;
    // Flips between paused and playing; -1 when nothing can be paused.
    virtual int TogglePause() = 0;
    // 0 while paused, -1 otherwise (also when nothing runs).
    virtual int CheckPaused() = 0;
    // Moves to positionMs from the first picture, or ends the run (889).
    virtual int Seek(int positionMs) = 0;
    // Checks and converts the parameters the coming start needs. 0 or -1.
    virtual int CheckParameters(bool playback) = 0;
    // Size of the latest decoded picture, 0 before the first.
    virtual int GetVideoWidth() = 0;
    virtual int GetVideoHeight() = 0;
    // The open line being drawn; an empty list removes it.
    virtual int SetDrawingLine(const PointList& points) = 0;
    virtual int AddShapes(const std::vector<PointList>& shapes) = 0;
    virtual int AddShape(const PointList& points) = 0;
    // Removes every finished shape and the open line.
    virtual int ClearShapes() = 0;
    // Presents the last picture again at the window's current size.
    virtual int Redraw() = 0;
    virtual int ReleaseSource() = 0;
};
