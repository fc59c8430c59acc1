#pragma once
// The contract between the control and the source of one run. The control
// makes one adapter per run through its factory and owns it alone; it calls
// it on its own thread, except the start, the end and a device seek, which
// run on a worker thread of the control's while the control's thread leaves
// the source alone (queries of the picture size and the drawing slots go
// on). The slot order below is part of the contract.
//
// The adapter is the decoder's picture callback (the first base: slots 0 and
// 1) and the stream client's callback (the second base, a table of its own);
// those functions are entered on the decoder's and the stream client's
// threads.
#include <string>
#include <vector>

#include "RgbPicture.h"

#include "durnel/IStreamClient.h"
#include "durnel/IStreamRecord.h"
#include "voram/IVideoDecode.h"
#include "wintypes.h"

// Points in decoded-picture pixels, in drawing order.
typedef std::vector<POINT> PointList;

class IAdapter : public VideoDecodeCallback, public StreamClientCallback {
public:
    // Slots 0 and 1 (VideoDecodeCallback): a decoded picture on the decoder's
    // thread; OnDecodeEvent is never called.

    // Slot 2. Ends whatever still runs and frees the adapter. The control
    // ends the run first (EndRealPlay or EndPlayBack), so by now no worker
    // thread calls in any more.
    virtual ~IAdapter() {}

    // Starts live view (device adapters) or the URL stream, rendering into
    // videoWnd. 0 or -1.
    virtual int StartRealPlay(HWND videoWnd) = 0;
    // Ends a live or URL run: stops the source, the decoder and the renderer,
    // joining their threads. 0; harmless when nothing runs.
    virtual int EndRealPlay() = 0;
    // Starts playback of the recorded range (device adapters). 0 or -1.
    virtual int StartPlayBack(HWND videoWnd) = 0;
    // Ends a playback run, as EndRealPlay. 0.
    virtual int EndPlayBack() = 0;
    // Flips between paused and playing; -1 when nothing can be paused.
    virtual int TogglePause() = 0;
    // 0 while paused, -1 otherwise (also when nothing runs).
    virtual int CheckPaused() = 0;
    // Moves the run to positionMs from the first picture, or ends it (posts
    // 889) when the position lies within the last second or there is no
    // duration. 0 or -1. A device adapter's seek may run on a worker
    // thread; until it returns the control calls only the size queries, the
    // drawing slots and Redraw, and ends the adapter only after it.
    virtual int Seek(int positionMs) = 0;
    // Checks and converts the parameters the coming start needs. 0 or -1.
    virtual int CheckParameters(bool playback) = 0;
    // Size of the latest decoded picture; 0 before the first.
    virtual int GetVideoWidth() = 0;
    virtual int GetVideoHeight() = 0;
    // Shows the open line the user is drawing; an empty list removes it.
    virtual int SetDrawingLine(const PointList& points) = 0;
    // Adds several finished shapes (0), or one (0 or -1), to the overlay.
    virtual int AddShapes(const std::vector<PointList>& shapes) = 0;
    virtual int AddShape(const PointList& points) = 0;
    // Removes every finished shape and the open line. 0.
    virtual int ClearShapes() = 0;
    // Presents the last picture again at the window's current size. 0 or -1.
    virtual int Redraw() = 0;
    // Releases the adapter's source. 0.
    virtual int ReleaseSource() = 0;

    // Writes the picture shown now, at its decoded size and without the
    // overlay, to path (format by extension). Control's thread.
    virtual enCaptureResult CapturePicture(const std::string& path) = 0;
    // Every compressed frame the source delivers from now on also goes to
    // record (null: no longer); when the call returns, no frame is being
    // handed to the previous one. Control's thread; record outlives its use.
    virtual void SetRecordTap(IStreamRecord* record) = 0;
    // The part of the picture shown (zoom in picture pixels, empty: all of
    // it) and its enAspectMode, from the next presentation on (PlaceView
    // gives where it lands). Control's thread.
    virtual void SetView(int aspectMode, const RECT& zoom) = 0;
    // Removes the open line for good (SetDrawingLine with no point keeps it
    // for a later re-creation of the device): the zoom's drag rectangle.
    virtual void DropDrawingLine() = 0;
    // After a failed start: why a TLS server was refused (its certificate),
    // for the host; "" when the failure had no such reason.
    virtual std::string TlsRefusal() const { return std::string(); }
    // Added after TlsRefusal. Review playback of a finite run (a file, a
    // finite URL, a device playback); a live run refuses them all.
    // The run's length in ms; 0 for a live run or before it is known.
    virtual int64_t DurationMs() = 0;
    // The play speed: step -3 ... 4 for 1/8x ... 16x (2^step, 0 is 1x), from
    // the current picture on; above 4x only key frames are decoded. 0, or -1
    // for another step or a run that cannot change it.
    virtual int SetPlaySpeed(int step) = 0;
    // The current step (0 until changed).
    virtual int GetPlaySpeed() = 0;
    // While paused: shows the next (back: the previous) picture and stays
    // paused; the progress follows. 0, or -1 when the run cannot step there
    // (not paused, no picture yet, a step still on its way, or a source that
    // cannot serve it).
    virtual int StepFrame(bool back) = 0;
    // The position (ms from the range's begin) of a wall-clock time
    // "YYYY-MM-DD HH:MM:SS" within a device playback's range. 0, or -1 for
    // a malformed time, one outside the range, or a run without a range.
    virtual int TimeToPosition(const char* wallClock, int* positionMs) = 0;
    // The run's sound on (its audio from the next packet on, mixed into the
    // process's audio output, which the control has opened) or off (no
    // audio is decoded). Control's thread, at any time of the run.
    virtual void SetSound(bool /*on*/) {}
    // The sound's volume, 0 to 100 (kept while the sound is off). Control's thread.
    virtual void SetSoundVolume(int /*volume*/) {}
};
