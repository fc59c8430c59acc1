#pragma once
// Starts the recorder simulator on a free loopback port with two channels --
// an H.264 and an H.265 clip (320x240, 25 fps, 4 s, a key frame every second,
// recorded from 2024-05-01 10:00:00 local time) -- and stops it by PID.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "ChannelMedia.h"
#include "TestSupport.h"
#include "devicewire/WireSocket.h"

namespace devsimtest {

constexpr const char* kUser = "operator";
constexpr const char* kPassword = "s3cret-pass";
constexpr int kFirstDigitalChannel = 33;
constexpr const char* kRecordStart = "2024-05-01T10:00:00";

std::string H264Clip();
std::string H265Clip();

// A simulator on a free loopback port with the fixture's account and first
// digital channel, one channel per clip (each recorded from kRecordStart),
// writing its output to logFile; stopped by PID when the result goes.
struct SimulatorProcess {
    int port = 0;
    std::unique_ptr<testsupport::ChildProcess> process;
};
SimulatorProcess StartSimulator(const std::vector<std::string>& clips, const std::string& logFile);

class DevsimFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Sends a fault verb to the simulator; true when it was accepted.
    static bool Control(const std::string& verb);
    // Sends a signal to the simulator (SIGUSR1 drops, SIGUSR2 toggles a stall).
    static void Signal(int signo) { s_simulator->Signal(signo); }
    static int Port() { return s_port; }
    // The access units the simulator serves on channel index 0 (H.264) and 1 (H.265).
    static const ChannelMedia& Media(int index) { return *s_media[index]; }
    // The simulator's output so far (it must never hold the password).
    static std::string SimulatorLog();

private:
    static int s_port;
    static std::unique_ptr<testsupport::TempDir> s_dir;
    static std::unique_ptr<testsupport::ChildProcess> s_simulator;
    static std::unique_ptr<ChannelMedia> s_media[2];
};

// Polls until done() holds or timeoutMs passes; returns done().
bool WaitFor(const std::function<bool()>& done, int timeoutMs);

// Milliseconds since the epoch of a local time.
int64_t LocalMs(int year, int month, int day, int hour, int minute, int second);

}  // namespace devsimtest
