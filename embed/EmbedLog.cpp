#include "EmbedLog.h"

namespace embed {

EmbedLog& EmbedLog::Instance() {
    // Never destroyed: the logger may still call the sink while the process
    // ends.
    static EmbedLog* instance = new EmbedLog;
    return *instance;
}

void EmbedLog::SetCallback(quillet_log_cb cb, void* user) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::unique_ptr<Sink> next = cb ? std::make_unique<Sink>(cb, user) : nullptr;
    // Once SetLogSink returns the previous sink is no longer called, so it
    // may go.
    quillet::SetLogSink(next.get());
    m_sink = std::move(next);
}

}  // namespace embed
