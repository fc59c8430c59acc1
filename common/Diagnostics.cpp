#include "Diagnostics.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "LogSettings.h"

namespace {
const char* LevelName(quillet::enLogLevel level) {
    switch (level) {
        case quillet::LOG_LEVEL_ERROR: return "error";
        case quillet::LOG_LEVEL_WARNING: return "warning";
        case quillet::LOG_LEVEL_INFO: return "info";
        case quillet::LOG_LEVEL_DEBUG: return "debug";
    }
    return "info";
}

std::string TimePrefix() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[40];
    size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03d ", static_cast<int>(now.tv_usec / 1000));
    return text;
}

// The process's one logger. Every thread that logs calls it; m_mutex guards
// the settings and the sink, and keeps each line whole when threads log at
// once (a sink is called under it, one line at a time).
class Logger {
public:
    static Logger& Instance() {
        static Logger logger;
        return logger;
    }

    bool Enabled(quillet::enLogLevel level, const char* component) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_settings.Enabled(level, component);
    }

    void Write(quillet::enLogLevel level, const char* component, const std::string& message) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_sink) {
            m_sink->OnLogLine(level, component, message.c_str());
            return;
        }
        std::string line;
        if (m_settings.ShowTime()) line += TimePrefix();
        if (m_settings.ShowLevel()) line += std::string(LevelName(level)) + " ";
        if (m_settings.ShowComponent()) line += std::string(component) + ": ";
        line += message;
        line += '\n';
        std::FILE* stream = level <= quillet::LOG_LEVEL_WARNING ? stderr : stdout;
        std::fwrite(line.data(), 1, line.size(), stream);
        std::fflush(stream);
    }

    void SetSink(quillet::LogSinkCallback* sink) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sink = sink;
    }

    bool SetLevels(const char* levels) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_settings.ParseLevels(levels ? levels : "");
    }

    bool SetFormat(const char* format) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_settings.ParseFormat(format ? format : "");
    }

private:
    // The environment is read once, when the first line is logged or the
    // first setting is made; a text that does not parse is named on stderr
    // and the defaults stay.
    Logger() {
        ReadEnvironment("QUILLET_LOG", &LogSettings::ParseLevels);
        ReadEnvironment("QUILLET_LOG_FORMAT", &LogSettings::ParseFormat);
    }

    void ReadEnvironment(const char* name, bool (LogSettings::*parse)(const std::string&)) {
        const char* value = std::getenv(name);
        if (!value || (m_settings.*parse)(value)) return;
        std::fprintf(stderr, "%s: cannot use \"%s\", keeping the default\n", name, value);
    }

    std::mutex m_mutex;
    LogSettings m_settings;
    quillet::LogSinkCallback* m_sink = nullptr;
};
}  // namespace

namespace diag {
bool Enabled(quillet::enLogLevel level, const char* component) {
    return Logger::Instance().Enabled(level, component);
}

void Write(quillet::enLogLevel level, const char* component, const std::string& message) {
    Logger::Instance().Write(level, component, message);
}
}  // namespace diag

namespace quillet {
int SetLogSink(LogSinkCallback* sink) {
    Logger::Instance().SetSink(sink);
    return 0;
}

int SetLogLevels(const char* levels) { return Logger::Instance().SetLevels(levels) ? 0 : -1; }

int SetLogFormat(const char* format) { return Logger::Instance().SetFormat(format) ? 0 : -1; }
}  // namespace quillet
