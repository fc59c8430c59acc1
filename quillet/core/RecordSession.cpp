#include "RecordSession.h"

#include "PlayNotify.h"

RecordSession::RecordSession(uint32_t serial, HWND notifyWnd)
    : m_serial(serial), m_notifyWnd(notifyWnd), m_recorder(IStreamRecord::Create()) {}

RecordSession::~RecordSession() { IStreamRecord::Destroy(&m_recorder); }

int RecordSession::Start(const std::string& path) {
    return m_recorder->Start(path.c_str(), this) == 0 ? RecordErrorNone : m_recorder->GetError();
}

void RecordSession::Stop() { m_recorder->Stop(); }

std::deque<RecordNotice> RecordSession::TakeNotices() {
    std::lock_guard<std::mutex> lock(m_lock);
    std::deque<RecordNotice> notices;
    notices.swap(m_notices);
    return notices;
}

void RecordSession::OnRecordEvent(int event, int value, const char* path) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_notices.push_back(RecordNotice{event, value, path ? path : ""});
    }
    PostMessageW(m_notifyWnd, WM_RECORD_NOTIFY, 0, static_cast<LPARAM>(m_serial));
}
