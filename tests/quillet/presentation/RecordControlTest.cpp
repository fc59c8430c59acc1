// StartRecord and StopRecord through the control with its real parts, from
// every kind of source: a clip file, a live RTSP camera, and the recorder
// simulator's Hik live view and playback and Dahua live view. The files are
// read back with ffprobe and decoded whole with ffmpeg; a pause of a
// playback leaves no gap, a reconnection continues the same file, a full
// disk fails the recording while the view plays on.
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <map>
#include <memory>

#include "ControlTestSupport.h"
#include "DevsimProcess.h"
#include "HostedControlTest.h"
#include "MediaProbe.h"
#include "TestSupport.h"
#include "WindowTestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

constexpr int kX = 100, kY = 100, kW = 640, kH = 360;

std::string PatternClip() {
    return testsupport::CachedClip("record-control-6s.mp4",
                                   "-f lavfi -i testsrc=size=320x240:rate=25:duration=6 -c:v libx264 -bf 0 -g 25 "
                                   "-pix_fmt yuv420p");
}

class RecordControl : public HostedControlTest {
protected:
    static void SetUpTestSuite() {
        testsupport::DevsimOptions options;
        options.channels = {{PatternClip(), "2024-05-01T10:00:00"}};
        s_device = std::make_unique<testsupport::DevsimProcess>(options);
    }
    static void TearDownTestSuite() { s_device.reset(); }

    void SetUp() override {
        HostedControlTest::SetUp();
        CreateControl(kW, kH, kX, kY);
        Pump();
    }

    void Push(const std::map<std::string, std::string>& params) {
        for (const auto& p : params)
            m_ctrl->PushParameter(Bstr(p.first), Bstr(p.second));
    }
    std::map<std::string, std::string> Device(const char* type) const {
        return {{"devtype", type},           {"devaddress", "127.0.0.1"},
                {"devport", std::to_string(s_device->Port())},
                {"username", "operator"},    {"password", "s3cret-pass"},
                {"channel", "1"},            {"begintime", "2024-05-01 10:00:00"},
                {"endtime", "2024-05-01 10:01:00"}};
    }
    bool WaitForEvent(LONG type, size_t count = 1, DWORD timeoutMs = 20000) {
        return PumpUntil([&] { return m_sink.Count(type) >= count; }, timeoutMs);
    }
    // Pumps until the file holds at least `seconds` of video (25 frames a
    // second) on the disk; frames, as a Matroska file being written has no
    // duration yet.
    bool WaitForRecorded(const std::string& path, double seconds) {
        auto nextProbe = std::chrono::steady_clock::now();
        return PumpUntil(
            [&] {
                if (std::chrono::steady_clock::now() < nextProbe) return false;
                nextProbe = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                return testsupport::ProbeVideo(path).frames >= seconds * 25;
            },
            20000);
    }
    // The value of the last event of a type.
    LONG LastValue(LONG type) const {
        for (auto e = m_values.rbegin(); e != m_values.rend(); ++e)
            if (e->first == type) return e->second;
        return -1;
    }
    // Checks a finished recording against the stopped event and the view.
    void ExpectRecording(const std::string& path, const char* codec) {
        const testsupport::ProbedVideo video = testsupport::ProbeVideo(path);
        EXPECT_EQ(codec, video.codec) << path;
        LONG width = 0, height = 0;
        m_ctrl->VideoWidth(&width);
        m_ctrl->VideoHeight(&height);
        EXPECT_EQ(width, video.width);
        EXPECT_EQ(height, video.height);
        EXPECT_TRUE(video.decodesCleanly) << video.decodeErrors;
        EXPECT_NEAR(video.frames / 25.0, video.durationSeconds, 0.041) << "25 frames a second, no gap";
        EXPECT_GT(video.frames, 25);
    }

    static std::unique_ptr<testsupport::DevsimProcess> s_device;
    testsupport::TempDir m_dir;
    std::vector<std::pair<LONG, LONG>> m_values;
};
std::unique_ptr<testsupport::DevsimProcess> RecordControl::s_device;

// Keeps every event's type and value (the counting sink keeps the texts).
class ValueSink : public QuilletCtrlEventsCallback {
public:
    explicit ValueSink(std::vector<std::pair<LONG, LONG>>& values) : m_values(values) {}
    HRESULT EventAction(LONG type, LONG value, BSTR) override {
        m_values.emplace_back(type, value);
        return S_OK;
    }

private:
    std::vector<std::pair<LONG, LONG>>& m_values;
};

struct SourceCase {
    const char* name;
    std::function<HRESULT()> start;
};

TEST_F(RecordControl, EverySourceRecordsItsVideoAsItArrives) {
    testsupport::RtspTestServer camera("h264", m_dir.File("rtsp.log"));
    ASSERT_TRUE(camera.WaitReady());
    const std::vector<SourceCase> sources = {
        {"file", [&] { return PlayUrl(*m_ctrl, PatternClip()); }},
        {"rtsp", [&] { return PlayUrl(*m_ctrl, camera.Url()); }},
        {"hik live", [&] { Push(Device("hik")); return m_ctrl->RealPlay(); }},
        {"hik playback", [&] { Push(Device("hik")); return m_ctrl->PlayBack(); }},
        {"dahua live", [&] { Push(Device("dahua")); return m_ctrl->RealPlay(); }},
    };
    ValueSink values(m_values);
    const DWORD cookie = m_ctrl->Advise(&values);
    for (const SourceCase& source : sources) {
        SCOPED_TRACE(source.name);
        const std::string path = m_dir.File(std::string(source.name) + ".mp4");
        EXPECT_EQ(S_FALSE, m_ctrl->StartRecord(Bstr(path))) << "no video shown yet";
        const size_t previews = m_sink.Count(EVENT_PREVIEW_SUCCESS);
        ASSERT_EQ(S_OK, source.start());
        ASSERT_TRUE(WaitForEvent(EVENT_PREVIEW_SUCCESS, previews + 1));
        const size_t stops = m_sink.Count(EVENT_RECORD_STOPPED);
        ASSERT_EQ(S_OK, m_ctrl->StartRecord(Bstr(path)));
        EXPECT_EQ(S_FALSE, m_ctrl->StartRecord(Bstr(m_dir.File("second.mp4")))) << "one recording at a time";
        ASSERT_TRUE(WaitForEvent(EVENT_RECORD_STARTED, m_sink.Count(EVENT_RECORD_STARTED) + 1));
        EXPECT_EQ(1u, m_sink.Count(EVENT_RECORD_STARTED, path));
        ASSERT_TRUE(WaitForRecorded(path, 2.0));
        EXPECT_EQ(S_OK, m_ctrl->StopRecord());
        EXPECT_EQ(S_FALSE, m_ctrl->StopRecord());
        ASSERT_TRUE(WaitForEvent(EVENT_RECORD_STOPPED, stops + 1));
        ExpectRecording(path, "h264");
        EXPECT_NEAR(testsupport::ProbeVideo(path).durationSeconds * 1000, LastValue(EVENT_RECORD_STOPPED), 41);
        EXPECT_EQ(S_OK, m_ctrl->StopRealPlay());
        Pump();
    }
    m_ctrl->Unadvise(cookie);
    EXPECT_EQ(0u, m_sink.Count(EVENT_RECORD_FAILED));
}

TEST_F(RecordControl, PausedPlaybackLeavesNoGapAndTheRunsEndEndsTheFile) {
    const std::string path = m_dir.File("clip.mkv");
    ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, PatternClip()));
    ASSERT_TRUE(WaitForEvent(EVENT_PREVIEW_SUCCESS));
    ASSERT_EQ(S_OK, m_ctrl->StartRecord(Bstr(path)));
    ASSERT_TRUE(WaitForRecorded(path, 1.0));
    // Pause for a second, as the play button does, then play on.
    QuilletWnd& wnd = *m_factory->window;
    PostMessageW(m_ctrl->GetHwnd(), WM_PLAY_NOTIFY, NOTIFY_PLAY_PAUSE, 0);
    ASSERT_TRUE(PumpUntil([&] { return wnd.GetViewState() == VIEW_PAUSED; }));
    PumpFor(1000);
    PostMessageW(m_ctrl->GetHwnd(), WM_PLAY_NOTIFY, NOTIFY_PLAY_PAUSE, 0);
    ASSERT_TRUE(PumpUntil([&] { return wnd.GetViewState() == VIEW_PLAYING; }));
    // The clip's end ends the run, and with it the recording.
    ASSERT_TRUE(WaitForEvent(EVENT_PREVIEW_EOF));
    ASSERT_TRUE(WaitForEvent(EVENT_RECORD_STOPPED));
    const testsupport::ProbedVideo video = testsupport::ProbeVideo(path);
    EXPECT_EQ("h264", video.codec);
    EXPECT_TRUE(video.decodesCleanly) << video.decodeErrors;
    EXPECT_NEAR(video.frames / 25.0, video.durationSeconds, 0.041) << "the pause left no gap";
    EXPECT_LT(video.durationSeconds, 6.0);
    EXPECT_EQ(0, video.frames % 25) << "from a key frame (one a second) to the clip's end, every frame the view had";
}

TEST_F(RecordControl, ReconnectedCameraContinuesTheSameFile) {
    testsupport::RtspTestServer camera("h264", m_dir.File("rtsp.log"));
    ASSERT_TRUE(camera.WaitReady());
    const std::string path = m_dir.File("camera.mp4");
    ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, camera.Url()));
    ASSERT_TRUE(WaitForEvent(EVENT_PREVIEW_SUCCESS));
    ASSERT_EQ(S_OK, m_ctrl->StartRecord(Bstr(path)));
    ASSERT_TRUE(WaitForRecorded(path, 1.0));
    camera.Process().Kill();
    ASSERT_TRUE(ShowsSignalLost(*m_factory->window, 15000));
    camera.Restart(m_dir.File("rtsp2.log"));
    ASSERT_TRUE(camera.WaitReady());
    ASSERT_TRUE(WaitForEvent(EVENT_PREVIEW_SUCCESS, 2, 30000));
    const double before = testsupport::ProbeVideo(path).durationSeconds;
    ASSERT_TRUE(WaitForRecorded(path, before + 1.0)) << "frames after the reconnection";
    EXPECT_EQ(S_OK, m_ctrl->StopRecord());
    ASSERT_TRUE(WaitForEvent(EVENT_RECORD_STOPPED));
    EXPECT_EQ(0u, m_sink.Count(EVENT_RECORD_NEXT_FILE)) << "same size and codec: the same file";
    EXPECT_EQ(0u, m_sink.Count(EVENT_RECORD_FAILED));
    const testsupport::ProbedVideo video = testsupport::ProbeVideo(path);
    EXPECT_EQ("h264", video.codec);
    EXPECT_TRUE(video.decodesCleanly) << video.decodeErrors;
    EXPECT_GT(video.durationSeconds, before + 0.9);
}

TEST_F(RecordControl, FullDiskFailsTheRecordingWhileTheViewPlaysOn) {
    const std::string path = m_dir.File("full.mp4");
    ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, PatternClip()));
    ASSERT_TRUE(WaitForEvent(EVENT_PREVIEW_SUCCESS));
    EXPECT_EQ(S_FALSE, m_ctrl->StartRecord(Bstr(m_dir.File("missing/x.mp4"))));
    EXPECT_EQ(1u, m_sink.Count(EVENT_RECORD_FAILED, "path not writable"));
    EXPECT_EQ(S_FALSE, m_ctrl->StartRecord(Bstr(m_dir.File("x.avi"))));
    EXPECT_EQ(1u, m_sink.Count(EVENT_RECORD_FAILED, "unknown extension"));

    rlimit old{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    rlimit limit = old;
    limit.rlim_cur = 12 * 1024;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
    ASSERT_EQ(S_OK, m_ctrl->StartRecord(Bstr(path)));
    const bool failed = WaitForEvent(EVENT_RECORD_FAILED, 3);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_TRUE(failed);
    EXPECT_EQ(1u, m_sink.Count(EVENT_RECORD_FAILED, "disk full"));
    EXPECT_EQ(VIEW_PLAYING, m_factory->window->GetViewState()) << "the video plays on";
    EXPECT_EQ(0u, m_sink.Count(EVENT_PREVIEW_EOF));
    const testsupport::ProbedVideo video = testsupport::ProbeVideo(path);
    EXPECT_EQ("h264", video.codec);
    EXPECT_GT(video.frames, 0) << "what was written plays";
    // The failed recording is over: another may start.
    EXPECT_EQ(S_OK, m_ctrl->StartRecord(Bstr(m_dir.File("again.mkv"))));
    EXPECT_EQ(S_OK, m_ctrl->StopRecord());
}

}  // namespace
