#pragma once
// One local recording of the control: the libdurnel recorder and the events
// it reports, carried over to the control's thread.
//
// Threads: the control's thread makes, starts, stops, drains and destroys
// it. The recorder's writer thread calls OnRecordEvent, which queues the
// event and posts WM_RECORD_NOTIFY (lParam: this session's serial) to the
// control's window; m_lock guards that queue. The adapter's source threads
// write packets into Recorder() between the control's SetRecordTap calls.
//
// Ownership: the session owns its recorder (made with IStreamRecord::Create,
// freed with IStreamRecord::Destroy, which waits for its writer thread: by
// the time the control destroys a session that reported its last event, that
// thread has nothing left to write).
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include <windows.h>

#include "durnel/IStreamRecord.h"

struct RecordNotice {
    int event = 0;  // an enRecordEvent
    int value = 0;
    std::string path;
};

class RecordSession final : private StreamRecordCallback {
public:
    RecordSession(uint32_t serial, HWND notifyWnd);
    ~RecordSession();
    RecordSession(const RecordSession&) = delete;
    RecordSession& operator=(const RecordSession&) = delete;

    // 0, or the enRecordError why the recording could not start.
    int Start(const std::string& path);
    // Ends the recording; the rest is written off this thread and reported.
    void Stop();
    IStreamRecord* Recorder() const { return m_recorder; }
    uint32_t Serial() const { return m_serial; }
    // The events reported since the last call, oldest first.
    std::deque<RecordNotice> TakeNotices();

private:
    void OnRecordEvent(int event, int value, const char* path) override;

    const uint32_t m_serial;
    const HWND m_notifyWnd;
    IStreamRecord* m_recorder;
    std::mutex m_lock;
    std::deque<RecordNotice> m_notices;
};
