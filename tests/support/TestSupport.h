#pragma once
// Shared test helpers: temporary folders, free loopback ports, child processes
// (servers, ffmpeg) started with a PID and stopped by it, and media clips
// generated with the ffmpeg CLI and cached per build.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the build's temp area, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A TCP port on 127.0.0.1 that nothing listens on right now.
int FreeLoopbackPort();

// True once something accepts TCP connections on 127.0.0.1:port, polling
// until timeoutMs has passed.
bool WaitForTcpPort(int port, int timeoutMs);

// Polls every 10 ms until done() holds or timeoutMs passes; returns done().
bool WaitFor(const std::function<bool()>& done, int timeoutMs);

// A child process started from an argument vector (argv[0] is looked up on
// PATH). The destructor kills it (SIGKILL) and reaps it unless it has ended.
// The child also dies (SIGKILL) when the thread that started it ends, so a
// test killed by a time-out leaves no server behind: start children on a
// thread that outlives them (the test's own thread or the suite's set-up).
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv, const std::string& logFile = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running();
    void Signal(int signo);
    // Sends SIGKILL and waits for the process to end.
    void Kill();
    // Waits for the process to end; returns its exit status or -1.
    int Wait();

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = -1;
};

// A TCP listener on a loopback port (a free one for 0) that never accepts:
// connections complete through the kernel's backlog and then hear nothing.
class SilentTcpListener {
public:
    explicit SilentTcpListener(int port = 0);
    ~SilentTcpListener();
    SilentTcpListener(const SilentTcpListener&) = delete;
    SilentTcpListener& operator=(const SilentTcpListener&) = delete;
    int Port() const { return m_port; }
    // True once a client's connection waits in the queue (it stays there,
    // never accepted nor answered), or false after timeoutMs.
    bool WaitForConnection(int timeoutMs) const;

private:
    int m_fd;
    int m_port = -1;
};

// A live RTSP server (GStreamer, tests/support/rtsp_server.py) on a free
// loopback port, serving a test pattern as "h264" or "h265". Killed by PID
// when destroyed. Call WaitReady before Url or Port: until then the port may
// still move.
class RtspTestServer {
public:
    // extraArgs go to the script as they are (for example "--udp-only").
    RtspTestServer(const std::string& codec, const std::string& logFile,
                   const std::vector<std::string>& extraArgs = {});
    // Kills the server if it still runs and starts a new one on the same port
    // with the same arguments (its log goes to logFile); call WaitReady before
    // using it.
    void Restart(const std::string& logFile);
    // True once this server says it listens (waits up to timeoutMs). Another
    // process can take the free port before the first start binds it; the
    // server then says so and is started once more on another free port
    // (noted on stderr). False, with the server's log on stderr, when it
    // ended or failed to listen.
    bool WaitReady(int timeoutMs = 20000);
    std::string Url() const { return "rtsp://127.0.0.1:" + std::to_string(m_port) + "/stream"; }
    int Port() const { return m_port; }
    ChildProcess& Process() { return *m_process; }

private:
    void Start(const std::string& logFile);

    int m_port;
    std::vector<std::string> m_args;  // the script's arguments besides the port, for a restart
    std::string m_logFile;
    size_t m_logFrom = 0;             // where this start's output begins in m_logFile
    bool m_portMayMove = true;        // until the port has been reported or reused by a restart
    std::unique_ptr<ChildProcess> m_process;
};

// nginx with its RTMP module on a free loopback port (or `port`), with its
// own prefix, configuration, logs and pid file under `dir`; one live
// application "live". Killed by PID when destroyed.
class NginxRtmpServer {
public:
    explicit NginxRtmpServer(const std::string& dir, int port = FreeLoopbackPort());
    // True once nginx has bound its port. A port another process took first
    // makes it start again on a free one (Url and Port follow).
    bool WaitReady(int timeoutMs = 20000);
    int Port() const { return m_port; }
    // Starts an ffmpeg publisher that loops `clip` (FLV) into the live
    // stream `stream` in real time, and waits (up to timeoutMs) until the
    // server has taken the publication; nullptr when it has not.
    std::unique_ptr<ChildProcess> Publish(const std::string& clip, const std::string& stream,
                                          const std::string& logFile, int timeoutMs = 20000);
    std::string Url(const std::string& stream) const {
        return "rtmp://127.0.0.1:" + std::to_string(m_port) + "/live/" + stream;
    }
    ChildProcess& Process() { return *m_process; }

private:
    // Writes the configuration for m_port and starts nginx with a new log.
    void Start();
    std::string ErrorLog() const;

    std::string m_dir;
    int m_port;
    std::unique_ptr<ChildProcess> m_process;
};

// Runs the product's schedules (retry waits, socket time-outs, the silence
// of a lost device, the recorder SDK's reconnection, device playback pace)
// at `scale` times their length for one test, through QUILLET_SCHEDULE_SCALE
// (ScheduleScale.h); child processes started meanwhile inherit it. Create it
// before the run it speeds up, on the test's thread. Scales nest: the
// destructor puts back the scale that was in force before.
class ScopedScheduleScale {
public:
    explicit ScopedScheduleScale(double scale);
    ~ScopedScheduleScale();
    ScopedScheduleScale(const ScopedScheduleScale&) = delete;
    ScopedScheduleScale& operator=(const ScopedScheduleScale&) = delete;
    // ms of the product's schedule as the scaled run sees it.
    int Ms(int ms) const { return static_cast<int>(ms * m_scale); }

private:
    double m_scale;
    bool m_hadOuter = false;
    std::string m_outer;  // the scale in force before, when m_hadOuter
};

// Runs a command line through /bin/sh; returns its exit status.
int RunCommand(const std::string& commandLine);

// A command's exit status and what it wrote on standard output and error.
struct CommandResult {
    int status = -1;
    std::string out, err;
};
// Runs a command line through /bin/sh with standard input from /dev/null
// and both output streams captured.
CommandResult RunCapturing(const std::string& commandLine);

// Points QUILLET_REGISTRY_ROOT at `root` and registers the built control
// there; returns regsvr's exit status. The caller unsets the variable.
int RegisterBuiltControl(const std::string& root);

// Generates (once per build tree) a clip with the ffmpeg CLI and returns its
// path. `name` is the file name inside the cache, with its extension;
// `ffmpegArgs` are the arguments between "ffmpeg -y" and the output path.
// Fails the calling test (ADD_FAILURE) and returns "" when ffmpeg fails.
std::string CachedClip(const std::string& name, const std::string& ffmpegArgs);

// Reads a whole file; empty when it cannot be read.
std::vector<unsigned char> ReadFileBytes(const std::string& path);

}  // namespace testsupport
