#pragma once

// The log of every Quillet library in a process: the control, the stream
// client, the decoder, the platform layer and the device SDK stand-ins all
// write through one logger in libquillet_log.so.
//
// By default each line goes to standard output (information and debug) or
// standard error (errors and warnings), newline-terminated. QUILLET_LOG picks
// what is written: a comma list of a level for everything ("error",
// "warning", "info", "debug", "off") and component:level pairs ("durnel:debug",
// "hik:off"); the default is "info". QUILLET_LOG_FORMAT adds prefixes to each
// written line: a comma list of "time", "level" and "component".
//
// A host that keeps a log of its own sets a sink: every line that passes the
// levels then goes to the sink instead of the two streams.

#define QUILLET_LOG_API __attribute__((visibility("default")))

namespace quillet {

enum enLogLevel { LOG_LEVEL_ERROR = 0, LOG_LEVEL_WARNING = 1, LOG_LEVEL_INFO = 2, LOG_LEVEL_DEBUG = 3 };

// Receives every log line that passes the levels. Called on whichever thread
// logs (the host's thread, stream read threads, decode threads, SDK threads),
// one call at a time: calls are serialised by the logger's lock, so the sink
// must not log through Quillet itself. `component` names the library part
// ("durnel", "voram", "control", "hik", ...); `text` is the message without a
// line end and without prefixes. Both are valid only during the call.
class LogSinkCallback {
public:
    virtual void OnLogLine(enLogLevel level, const char* component, const char* text) = 0;

protected:
    virtual ~LogSinkCallback() = default;
};

// Sends every later line to `sink`, or back to standard output and standard
// error when `sink` is null. The caller keeps ownership; once this returns
// the previous sink is no longer called. Returns 0.
QUILLET_LOG_API int SetLogSink(LogSinkCallback* sink);

// Replaces the levels, in QUILLET_LOG's form. Returns 0, or -1 (and changes
// nothing) when `levels` holds an unknown level or component:level item.
QUILLET_LOG_API int SetLogLevels(const char* levels);

// Replaces the prefixes, in QUILLET_LOG_FORMAT's form. Returns 0, or -1 (and
// changes nothing) for an unknown item.
QUILLET_LOG_API int SetLogFormat(const char* format);

}  // namespace quillet
