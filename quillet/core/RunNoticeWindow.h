#pragma once
// The window one run's notices go to: its adapter posts WM_PLAY_NOTIFY here
// and the AdapterWorkers post the start's outcome (WM_RUN_STARTED), a seek's
// return (WM_RUN_SEEKED) and the adapter's end (WM_RUN_RETIRED). Each message is handed to the control
// tagged with the run's serial, so a notice of an earlier run can never end
// or change a later one, even while that earlier adapter is still being
// ended on a worker thread.
//
// A hidden child of the control's window, made and destroyed on the
// control's thread. It destroys itself on WM_RUN_RETIRED (nothing can post
// to it after that), or goes with its parent.
#include <cstdint>

#include <windows.h>

#include "PlayNotify.h"

// Private messages to a notice window; wParam is the run's serial.
inline constexpr UINT WM_RUN_STARTED = WM_USER + 1100;
inline constexpr UINT WM_RUN_RETIRED = WM_USER + 1101;
inline constexpr UINT WM_RUN_SEEKED = WM_USER + 1102;

class RunNoticeCallback {
public:
    // A WM_PLAY_NOTIFY of the run.
    virtual void OnRunNotice(uint32_t serial, WPARAM code, LPARAM value) = 0;
    // The run's start has returned; its result is in the run.
    virtual void OnRunStarted(uint32_t serial) = 0;
    // A seek the workers ran for the run has returned.
    virtual void OnRunSeeked(uint32_t serial) = 0;

protected:
    ~RunNoticeCallback() {}
};

class RunNoticeWindow {
public:
    // Null when the window cannot be made. callback must outlive the window
    // (the control's window, its parent, does).
    static HWND Create(HWND parent, uint32_t serial, RunNoticeCallback* callback);

private:
    RunNoticeWindow(uint32_t serial, RunNoticeCallback* callback) : m_serial(serial), m_callback(callback) {}
    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    const uint32_t m_serial;
    RunNoticeCallback* const m_callback;
};
