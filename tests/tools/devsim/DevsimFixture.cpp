/*
 * Runs one simulator per test suite and gives its tests the served frames for comparison. The
 * suite's set-up makes or reuses the clips, starts the process and loads the same clips as
 * reference media. The static members are shared by the tests, so SetUp undoes faults that an
 * earlier test may have switched on.
 */
#include "DevsimFixture.h"

#include "DevsimProcess.h"

namespace devsimtest {

int DevsimFixture::s_port = 0;
std::unique_ptr<testsupport::TempDir> DevsimFixture::s_dir;
std::unique_ptr<testsupport::ChildProcess> DevsimFixture::s_simulator;
std::unique_ptr<ChannelMedia> DevsimFixture::s_media[2];

// At 25 fps for 4 s the clip has 100 frames, with key frames at 0, 25, 50 and 75. Without
// B-frames, stored order equals display order, so tests can compare frames by index.
std::string H264Clip() {
    return testsupport::CachedClip("devsim_h264.mp4",
                                   "-f lavfi -i testsrc=size=320x240:rate=25 -t 4 -pix_fmt yuv420p "
                                   "-c:v libx264 -bf 0 -g 25 -keyint_min 25");
}

std::string H265Clip() {
    return testsupport::CachedClip("devsim_h265.mp4",
                                   "-f lavfi -i testsrc=size=320x240:rate=25 -t 4 -pix_fmt yuv420p "
                                   "-c:v libx265 -x265-params log-level=error:bframes=0:keyint=25:min-keyint=25");
}

SimulatorProcess StartSimulator(const std::vector<std::string>& clips, const std::string& logFile) {
    SimulatorProcess simulator;
    simulator.port = testsupport::FreeLoopbackPort();
    std::vector<std::string> argv{QUILLET_BINARY_DIR "/bin/devsim",
                                  "--listen",
                                  "127.0.0.1:" + std::to_string(simulator.port),
                                  "--account",
                                  std::string(kUser) + ":" + kPassword,
                                  "--first-digital-channel",
                                  std::to_string(kFirstDigitalChannel)};
    // The order of the clips sets the channel order, which Media(index) relies on.
    for (const std::string& clip : clips) {
        argv.push_back("--channel");
        argv.push_back(clip + "@" + kRecordStart);
    }
    simulator.process = std::make_unique<testsupport::ChildProcess>(argv, logFile);
    // Waits up to 20 s for the port but does not report the outcome; callers check the process, as
    // SetUp does.
    testsupport::WaitForTcpPort(simulator.port, 20000);
    return simulator;
}

void DevsimFixture::SetUpTestSuite() {
    std::string h264 = H264Clip();
    std::string h265 = H265Clip();
    s_dir = std::make_unique<testsupport::TempDir>();
    SimulatorProcess simulator = StartSimulator({h264, h265}, s_dir->File("devsim.log"));
    s_port = simulator.port;
    s_simulator = std::move(simulator.process);
    for (int i = 0; i < 2; ++i) {
        s_media[i] = std::make_unique<ChannelMedia>();
        s_media[i]->Load(i == 0 ? h264 : h265);
    }
}

void DevsimFixture::TearDownTestSuite() {
    // The simulator goes before the folder, because its log file is in there.
    s_simulator.reset();
    s_dir.reset();
    s_media[0].reset();
    s_media[1].reset();
}

void DevsimFixture::SetUp() {
    ASSERT_TRUE(s_simulator && s_simulator->Running()) << "the simulator did not start";
    // Guards the indexing in tests, which reach into the clip's second second, frames 25 to 49.
    ASSERT_GT(Media(0).Frames().size(), 50u);
    ASSERT_GT(Media(1).Frames().size(), 50u);
    // Each test starts from a device that serves normally.
    Control("accept-logins");
    Control("resume");
    Control("show-frame-rate");
}

bool DevsimFixture::Control(const std::string& verb) { return testsupport::DevsimControl(s_port, verb); }

// Reads the log file afresh on each call, so it includes what the running simulator has written up
// to then.
std::string DevsimFixture::SimulatorLog() {
    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(s_dir->File("devsim.log"));
    return std::string(bytes.begin(), bytes.end());
}

bool WaitFor(const std::function<bool()>& done, int timeoutMs) { return testsupport::WaitFor(done, timeoutMs); }

int64_t LocalMs(int year, int month, int day, int hour, int minute, int second) {
    return testsupport::LocalMs(year, month, day, hour, minute, second);
}

}  // namespace devsimtest
