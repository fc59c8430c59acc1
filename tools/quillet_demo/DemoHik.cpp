#include "DemoHik.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "CQuilletCtrl.h"
#include "Diagnostics.h"
#include "HeadlessDesktop.h"
#include "QuilletWnd.h"
#include "VirtualScreen.h"

namespace {

constexpr const char* kUser = "demo";
constexpr const char* kPassword = "demo-pass";

// A loopback port nothing listens on right now (0 when none was found).
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

bool Accepts(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    close(fd);
    return ok;
}

// The recorder simulator as a child process on a free loopback port, with one
// channel recorded from 2024-05-01 10:00:00; stopped by its PID.
class Simulator {
public:
    Simulator(const std::string& program, const std::string& clip) : m_port(FreePort()) {
        if (m_port == 0) return;
        std::vector<std::string> args = {program,
                                         "--listen",
                                         "127.0.0.1:" + std::to_string(m_port),
                                         "--account",
                                         std::string(kUser) + ":" + kPassword,
                                         "--channel",
                                         clip + "@2024-05-01T10:00:00"};
        m_pid = fork();
        if (m_pid == 0) {
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(&arg[0]);
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~Simulator() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Waits up to 10 s for the simulator to accept connections.
    bool WaitReady() const {
        if (m_pid <= 0) return false;
        return HeadlessDesktop::PumpUntil([&] { return Accepts(m_port); }, 10000);
    }
    int Port() const { return m_port; }

private:
    int m_port;
    pid_t m_pid = -1;
};

void Push(CQuilletCtrl& ctrl, const std::u16string& key, const std::string& value) {
    BSTR k = SysAllocString(key.c_str());
    BSTR v = SysAllocString(std::u16string(value.begin(), value.end()).c_str());
    ctrl.PushParameter(k, v);
    SysFreeString(k);
    SysFreeString(v);
}

void Shoot(const DemoHikSetup& setup, const char* name) {
    HeadlessDesktop::PumpMessages();
    const std::string path = setup.shots + "/" + name;
    if (VirtualScreen::SaveWindowScreenshot(setup.host, path.c_str()) == 0)
        LogInfo("screenshot ", path);
    else
        LogError("quillet_demo: cannot write ", path);
}

}  // namespace

bool DemoHik(const DemoHikSetup& setup) {
    CQuilletCtrl& ctrl = *setup.ctrl;
    QuilletWnd& wnd = *setup.wnd;
    Simulator simulator(setup.buildFolder + "/bin/devsim", setup.clip);
    if (!simulator.WaitReady()) {
        LogError("quillet_demo: the recorder simulator did not start");
        return false;
    }
    LogInfo("recorder simulator on 127.0.0.1:", simulator.Port());
    Push(ctrl, u"devtype", "hik");
    Push(ctrl, u"devaddress", "127.0.0.1");
    Push(ctrl, u"devport", std::to_string(simulator.Port()));
    Push(ctrl, u"username", kUser);
    Push(ctrl, u"password", kPassword);
    Push(ctrl, u"channel", "1");
    Push(ctrl, u"begintime", "2024-05-01 10:00:00");
    Push(ctrl, u"endtime", "2024-05-01 10:00:06");

    const size_t successes = setup.eventCount(EVENT_PREVIEW_SUCCESS);
    const size_t ends = setup.eventCount(EVENT_PREVIEW_EOF);
    ctrl.RealPlay();
    const bool live =
        HeadlessDesktop::PumpUntil([&] { return setup.eventCount(EVENT_PREVIEW_SUCCESS) > successes; }, 20000);
    HeadlessDesktop::PumpUntil([] { return false; }, 1000);
    Shoot(setup, "6-hik-live.png");
    ctrl.StopRealPlay();
    HeadlessDesktop::PumpMessages();

    ctrl.PlayBack();
    const bool playback =
        HeadlessDesktop::PumpUntil([&] { return setup.eventCount(EVENT_PREVIEW_SUCCESS) > successes + 1; }, 20000);
    RECT video{};
    GetWindowRect(wnd.GetHwnd(), &video);
    HeadlessDesktop::MouseMove((video.left + video.right) / 2, video.bottom - 60);
    HeadlessDesktop::PumpUntil([&] { return wnd.Slider().IsWindowVisible() && wnd.Slider().Pos() >= 2000; }, 10000);
    Shoot(setup, "7-hik-playback.png");
    // The range plays out on its own and ends the run.
    const bool ended =
        HeadlessDesktop::PumpUntil([&] { return setup.eventCount(EVENT_PREVIEW_EOF) > ends + 1; }, 20000);
    HeadlessDesktop::MouseMove((video.left + video.right) / 2, video.top + 40);
    return live && playback && ended;
}
