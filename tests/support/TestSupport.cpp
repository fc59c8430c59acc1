#include "TestSupport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace testsupport {

TempDir::TempDir() {
    std::string base = std::string(QUILLET_BINARY_DIR) + "/test-tmp";
    ::mkdir(base.c_str(), 0755);
    // mkdtemp replaces the X characters in place, so it needs a writable, terminated buffer. If it
    // fails m_path stays empty and the destructor removes nothing.
    std::string pattern = base + "/t-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) != nullptr) m_path = buffer.data();
}

TempDir::~TempDir() {
    if (!m_path.empty()) RunCommand("rm -rf '" + m_path + "'");
}

// The kernel picks the port for the bind to 0. The socket is closed before the return, so the
// number is not reserved and should be used soon; -1 means that no port was obtained.
int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        socklen_t len = sizeof(addr);
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) port = ntohs(addr.sin_port);
    }
    ::close(fd);
    return port;
}

// Each try uses a new socket, as one whose connect failed is not portably reusable. The successful
// try is a real connection that the server sees open and close. With a timeoutMs of 0 no try is
// made and the result is false.
bool WaitForTcpPort(int port, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
        ::close(fd);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logFile) {
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // Own process group, so a stop of the test runner's group leaves it be
        // and a kill of the child reaches only it.
        ::setpgid(0, 0);
        // Dies with the test, however the test ends; a parent already gone
        // before this line is seen through the new parent's id, and the
        // child dies the same death.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::raise(SIGKILL);
        if (!logFile.empty()) {
            int fd = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
                ::close(fd);
            }
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (m_pid > 0 && !m_reaped) Kill();
}

bool ChildProcess::Running() {
    if (m_pid <= 0 || m_reaped) return false;
    int status = 0;
    // WNOHANG makes this a query that returns 0 while the child runs. Once it has ended the call
    // also reaps it, so the status must be stored here for a later Wait.
    pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        m_reaped = true;
        m_status = status;
        return false;
    }
    return true;
}

void ChildProcess::Signal(int signo) {
    // After reaping, the kernel may give the PID to another process, so m_reaped must stop the
    // signal.
    if (m_pid > 0 && !m_reaped) ::kill(m_pid, signo);
}

void ChildProcess::Kill() {
    if (m_pid <= 0 || m_reaped) return;
    ::kill(m_pid, SIGKILL);
    Wait();
}

int ChildProcess::Wait() {
    if (m_pid <= 0) return -1;
    if (!m_reaped) {
        int status = 0;
        if (::waitpid(m_pid, &status, 0) == m_pid) {
            m_reaped = true;
            m_status = status;
        }
    }
    // A child that exited with 3 gives 3; one ended by a signal, as after Kill, gives -1. Later
    // calls answer from the stored status.
    return (m_reaped && WIFEXITED(m_status)) ? WEXITSTATUS(m_status) : -1;
}

SilentTcpListener::SilentTcpListener(int port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    int reuse = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof(addr);
    // If the requested port is taken, bind fails and Port() stays -1.
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && ::listen(m_fd, 8) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
}

SilentTcpListener::~SilentTcpListener() { ::close(m_fd); }

bool SilentTcpListener::WaitForConnection(int timeoutMs) const {
    // A listening socket polls readable while a connection waits to be accepted.
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN) != 0;
}

RtspTestServer::RtspTestServer(const std::string& codec, const std::string& logFile,
                               const std::vector<std::string>& extraArgs)
    : m_port(FreeLoopbackPort()) {
    m_args = {"--codec", codec};
    m_args.insert(m_args.end(), extraArgs.begin(), extraArgs.end());
    Start(logFile);
}

void RtspTestServer::Start(const std::string& logFile) {
    // Debian's own interpreter: it has python3-gi, a python3 earlier on PATH
    // may not.
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     std::string(QUILLET_SOURCE_DIR) + "/tests/support/rtsp_server.py", "--port",
                                     std::to_string(m_port)};
    argv.insert(argv.end(), m_args.begin(), m_args.end());
    m_logFile = logFile;
    struct stat st {};
    m_logFrom = ::stat(logFile.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    m_process = std::make_unique<ChildProcess>(argv, logFile);
}

void RtspTestServer::Restart(const std::string& logFile) {
    if (m_process) m_process->Kill();
    m_portMayMove = false;
    Start(logFile);
}

bool RtspTestServer::WaitReady(int timeoutMs) {
    // The server's own word, not a connection to the port: a connection can
    // reach another test's server that holds the port while this one failed
    // to bind it, and then this test plays that server's stream until its
    // test ends.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(m_logFile);
        in.seekg(static_cast<std::streamoff>(m_logFrom));
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const bool running = m_process->Running();
        if (said.find("READY rtsp://") != std::string::npos && running) {
            m_portMayMove = false;
            return true;
        }
        if (said.find("FAILED to listen") != std::string::npos && m_portMayMove) {
            const int taken = m_port;
            m_process->Kill();
            m_port = FreeLoopbackPort();
            std::fprintf(stderr, "rtsp test server: port %d was taken, started again on %d\n", taken, m_port);
            Start(m_logFile);
            continue;
        }
        if (!running) {
            std::fprintf(stderr, "rtsp test server on port %d ended before it listened:\n%s\n", m_port, said.c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "rtsp test server on port %d not ready after %d ms\n", m_port, timeoutMs);
    return false;
}

NginxRtmpServer::NginxRtmpServer(const std::string& dir, int port) : m_dir(dir), m_port(port) { Start(); }

void NginxRtmpServer::Start() {
    std::ofstream conf(m_dir + "/nginx.conf");
    conf << "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
         << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << m_dir << "/nginx.pid;\n"
         << "error_log " << m_dir << "/error.log info;\n"
         << "events { worker_connections 64; }\n"
         << "rtmp { server { listen 127.0.0.1:" << m_port << "; chunk_size 4096;\n"
         << "  application live { live on; record off; } } }\n";
    conf.close();
    std::remove((m_dir + "/error.log").c_str());
    m_process = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/sbin/nginx", "-p", m_dir, "-e",
                                                                        m_dir + "/error.log", "-c", m_dir + "/nginx.conf"},
                                               m_dir + "/nginx.out");
}

std::string NginxRtmpServer::ErrorLog() const {
    std::ifstream log(m_dir + "/error.log");
    return std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
}

bool NginxRtmpServer::WaitReady(int timeoutMs) {
    // nginx's own word, not a connection to the port: while nginx retries a
    // port another test's server holds, that server answers. nginx reports
    // its system's limits once its sockets are bound.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string said = ErrorLog();
        const bool running = m_process->Running();
        if (said.find("getrlimit(RLIMIT_NOFILE)") != std::string::npos && running)
            return WaitForTcpPort(m_port, timeoutMs);
        if (said.find("Address already in use") != std::string::npos) {
            const int taken = m_port;
            m_process->Kill();
            m_port = FreeLoopbackPort();
            std::fprintf(stderr, "nginx rtmp test server: port %d was taken, started again on %d\n", taken, m_port);
            Start();
            continue;
        }
        if (!running) {
            std::fprintf(stderr, "nginx rtmp test server on port %d ended before it listened:\n%s\n", m_port,
                         said.c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::fprintf(stderr, "nginx rtmp test server on port %d not ready after %d ms\n", m_port, timeoutMs);
    return false;
}

std::unique_ptr<ChildProcess> NginxRtmpServer::Publish(const std::string& clip, const std::string& stream,
                                                       const std::string& logFile, int timeoutMs) {
    auto publisher = std::make_unique<ChildProcess>(
        std::vector<std::string>{"ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-stream_loop", "-1", "-i", clip,
                                 "-c", "copy", "-f", "flv", Url(stream)},
        logFile);
    // The server logs each publication it takes (error log at level info).
    const std::string taken = "publish: name='" + stream + "'";
    bool published = false;
    WaitFor(
        [&] {
            std::ifstream log(m_dir + "/error.log");
            const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            published = text.find(taken) != std::string::npos;
            return published || !publisher->Running();
        },
        timeoutMs);
    return published ? std::move(publisher) : nullptr;
}

ScopedScheduleScale::ScopedScheduleScale(double scale) : m_scale(scale) {
    const char* outer = std::getenv("QUILLET_SCHEDULE_SCALE");
    m_hadOuter = outer != nullptr;
    if (m_hadOuter) m_outer = outer;
    ::setenv("QUILLET_SCHEDULE_SCALE", std::to_string(scale).c_str(), 1);
}

ScopedScheduleScale::~ScopedScheduleScale() {
    if (m_hadOuter)
        ::setenv("QUILLET_SCHEDULE_SCALE", m_outer.c_str(), 1);
    else
        ::unsetenv("QUILLET_SCHEDULE_SCALE");
}

int RunCommand(const std::string& commandLine) {
    int status = std::system(commandLine.c_str());
    // system returns a wait status, not an exit code; a shell ended by a signal or never started
    // gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CommandResult RunCapturing(const std::string& commandLine) {
    TempDir dir;
    CommandResult result;
    result.status = RunCommand("(" + commandLine + ") </dev/null >'" + dir.File("out") + "' 2>'" + dir.File("err") + "'");
    auto read = [&](const char* name) {
        std::ifstream in(dir.File(name));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    result.out = read("out");
    result.err = read("err");
    return result;
}

int RegisterBuiltControl(const std::string& root) {
    setenv("QUILLET_REGISTRY_ROOT", root.c_str(), 1);
    ChildProcess regsvr({QUILLET_BINARY_DIR "/bin/regsvr", "/s", QUILLET_BINARY_DIR "/lib/libquillet.so"});
    return regsvr.Wait();
}

std::string CachedClip(const std::string& name, const std::string& ffmpegArgs) {
    std::string dir = std::string(QUILLET_BINARY_DIR) + "/test-media";
    ::mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + name;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return path;
    // Tests that want the same clip at once wait for the one that encodes it
    // instead of each encoding their own; the lock goes with its descriptor,
    // also when its test dies.
    struct LockFile {
        int fd;
        ~LockFile() {
            if (fd >= 0) ::close(fd);
        }
    } lock{::open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)};
    if (lock.fd >= 0) ::flock(lock.fd, LOCK_EX);
    if (::stat(path.c_str(), &st) == 0 && st.st_size > 0) return path;
    // Write under a unique name and rename, so no test ever reads a
    // half-written clip.
    std::string partial = dir + "/part" + std::to_string(::getpid()) + "-" + name;
    std::string cmd = "ffmpeg -nostdin -hide_banner -loglevel error -y " + ffmpegArgs + " '" + partial + "'";
    if (RunCommand(cmd) != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << cmd;
        ::unlink(partial.c_str());
        return "";
    }
    ::rename(partial.c_str(), path.c_str());
    return path;
}

std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    // If the file cannot be opened, the first iterator already equals the end and the vector is
    // empty.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
