#pragma once
// The C API's log callback over the logger's C++ sink.
//
// Threads: SetCallback may come from any thread; it swaps the sink under its
// own lock, and the logger calls the sink one line at a time on whichever
// thread logs.
#include <quillet/QuilletLog.h>
#include <quillet/quillet_embed.h>

#include <memory>
#include <mutex>

namespace embed {

class EmbedLog {
public:
    // The process's one bridge.
    static EmbedLog& Instance();
    // Sends every later line to cb (null: back to the standard streams).
    void SetCallback(quillet_log_cb cb, void* user);

private:
    class Sink : public quillet::LogSinkCallback {
    public:
        Sink(quillet_log_cb cb, void* user) : m_cb(cb), m_user(user) {}
        void OnLogLine(quillet::enLogLevel level, const char* component, const char* text) override {
            m_cb(m_user, static_cast<int>(level), component, text);
        }

    private:
        quillet_log_cb m_cb;
        void* m_user;
    };

    std::mutex m_lock;             // guards m_sink across SetCallback calls
    std::unique_ptr<Sink> m_sink;  // the sink the logger calls, if any
};

}  // namespace embed
