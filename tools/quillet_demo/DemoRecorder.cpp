/*
 * Runs a recorder simulator as a child process and writes the script lines that log in to it. One
 * pair of account constants feeds both the simulator's arguments and the script, so the two logins
 * match.
 */
#include "DemoRecorder.h"

#include "Diagnostics.h"

namespace {
constexpr const char* kUser = "demo";
constexpr const char* kPassword = "demo-pass";
constexpr const char* kRecordStart = "2024-05-01T10:00:00";
}  // namespace

DemoRecorder::DemoRecorder(const DemoSession& session, const std::string& log)
    : m_simulator(
          std::make_unique<SimulatorProcess>(session.build + "/bin/devsim",
                                             std::vector<std::string>{"--account", std::string(kUser) + ":" + kPassword,
                                                                      "--channel", session.clip + "@" + kRecordStart},
                                             session.build + "/demo-media/" + log)) {}

bool DemoRecorder::Start() {
    // Waits up to 20 seconds; the port is logged only once the wait succeeds.
    if (!m_simulator->WaitReady(20000)) {
        LogError("quillet_demo: the recorder simulator did not start");
        return false;
    }
    LogInfo("quillet_demo: recorder simulator on 127.0.0.1:", m_simulator->Port());
    return true;
}

std::string DemoRecorder::LoginLines(const std::string& devtype) const {
    // Builds six newline-terminated lines, so more script can follow directly. With port 5000 the
    // third reads "1 PushParameter devport 5000".
    return "1 PushParameter devtype " + ScriptWord(devtype) +
           "\n"
           "1 PushParameter devaddress 127.0.0.1\n"
           "1 PushParameter devport " +
           std::to_string(m_simulator->Port()) + "\n1 PushParameter username " + ScriptWord(kUser) +
           "\n1 PushParameter password " + ScriptWord(kPassword) + "\n1 PushParameter channel 1\n";
}
