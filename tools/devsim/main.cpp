// devsim: a recorder simulator for the device-SDK stand-ins, on loopback only.
//
//   devsim --listen 127.0.0.1:PORT --account USER:PASSWORD [--account ...]
//          [--first-digital-channel N] [--send-log FILE]
//          --channel FILE@YYYY-MM-DDTHH:MM:SS [...]
//
// Each --channel adds the next channel (0-based on the wire), backed by an
// H.264 or H.265 file played in a loop, recorded from the given local time.
// Faults: a control connection (see WireProtocol.h), or SIGUSR1 to drop every
// connection and SIGUSR2 to toggle a stall. --send-log writes the send time
// of every live frame (see SimulatorConfig).
#include <arpa/inet.h>
#include <signal.h>

#include <cstdlib>
#include <ctime>
#include <thread>

#include "DeviceSimulator.h"
#include "Diagnostics.h"
#include "ToolUsage.h"

namespace {

const ToolUsage kUsage("devsim",
                       "usage: devsim --listen 127.0.0.1:PORT --account USER:PASSWORD [--account ...]\n"
                       "              [--first-digital-channel N] [--send-log FILE]\n"
                       "              --channel FILE@YYYY-MM-DDTHH:MM:SS [--channel ...]\n");

int Usage(const std::string& why) { return kUsage.Fault(why); }

// Local time "YYYY-MM-DDTHH:MM:SS" to ms since the epoch; -1 when malformed.
int64_t ParseLocalTime(const std::string& text) {
    std::tm tm{};
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec, &tail) != 6)
        return -1;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_isdst = -1;
    std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? -1 : static_cast<int64_t>(t) * 1000;
}

bool IsLoopback(const std::string& host) {
    in_addr addr{};
    return ::inet_pton(AF_INET, host.c_str(), &addr) == 1 && (ntohl(addr.s_addr) >> 24) == 127;
}

}  // namespace

int main(int argc, char** argv) {
    SimulatorConfig config;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (ToolUsage::IsHelp(argv[i])) return kUsage.Help();
        if (option != "--listen" && option != "--account" && option != "--first-digital-channel" &&
            option != "--send-log" && option != "--channel")
            return Usage("unknown option " + option);
        if (i + 1 >= argc) return Usage("missing value after " + option);
        std::string value = argv[++i];
        if (option == "--listen") {
            size_t colon = value.rfind(':');
            if (colon == std::string::npos) return Usage("--listen needs HOST:PORT");
            config.host = value.substr(0, colon);
            config.port = std::atoi(value.c_str() + colon + 1);
            if (!IsLoopback(config.host)) return Usage("the simulator listens on loopback addresses only");
        } else if (option == "--account") {
            size_t colon = value.find(':');
            if (colon == std::string::npos || colon == 0) return Usage("--account needs USER:PASSWORD");
            config.accounts.push_back({value.substr(0, colon), value.substr(colon + 1)});
        } else if (option == "--first-digital-channel") {
            config.firstDigitalChannel = std::atoi(value.c_str());
            if (config.firstDigitalChannel < 0 || config.firstDigitalChannel > 255)
                return Usage("--first-digital-channel must lie in 0..255");
        } else if (option == "--send-log") {
            config.sendLogPath = value;
        } else if (option == "--channel") {
            size_t at = value.rfind('@');
            if (at == std::string::npos) return Usage("--channel needs FILE@TIME");
            auto channel = std::make_unique<SimulatorChannel>();
            channel->recordStartMs = ParseLocalTime(value.substr(at + 1));
            if (channel->recordStartMs < 0) return Usage("bad recording start time in --channel");
            if (channel->media.Load(value.substr(0, at)) != 0) return 1;
            config.channels.push_back(std::move(channel));
        }
    }
    if (config.port <= 0 || config.port > 65535) return Usage("--listen with a port is required");
    if (config.accounts.empty() || config.channels.empty()) return Usage("at least one account and one channel");

    // The fault signals are taken by one thread with sigwait; every other
    // thread inherits the blocked mask.
    sigset_t faults;
    sigemptyset(&faults);
    sigaddset(&faults, SIGUSR1);
    sigaddset(&faults, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &faults, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // Each line reaches the log file as it is written, for the tests that read it.
    setvbuf(stdout, nullptr, _IONBF, 0);

    DeviceSimulator simulator(std::move(config));
    if (simulator.Listen() != 0) return 1;
    std::thread([&simulator, faults] {
        for (;;) {
            int signo = 0;
            if (sigwait(&faults, &signo) != 0) continue;
            if (signo == SIGUSR1) {
                simulator.Control("drop");
            } else {
                simulator.Control(simulator.Stalled() ? "resume" : "stall");
            }
        }
    }).detach();
    simulator.Serve();
    return 0;
}
