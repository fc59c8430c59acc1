// The host's thread never waits on the network: every control call, and
// every message the host's loop dispatches for the control, returns at once
// in every state, whatever the server at the other end does (accepts and
// never answers, answers garbage, streams live, serves a file).
#include <gtest/gtest.h>

#include "TcpStubServer.h"
#include "TestSupport.h"
#include "TimedHost.h"

using namespace hosttest;
using testsupport::TcpStubServer;

namespace {

// Far above what a call that does not wait takes on a loaded machine, far
// below the time-outs (10 s) and hangs a waiting call would show.
constexpr double kHeldLimitMs = 1500;
constexpr auto kWait = std::chrono::seconds(30);

struct Servers {
    Servers() : rtsp("h264", dir.File("rtsp.log")) {
        clip = testsupport::CachedClip("host-timing-10s.mp4",
                                       "-f lavfi -i testsrc=size=160x120:rate=25 -t 10 "
                                       "-c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p");
        rtspReady = rtsp.WaitReady();
    }
    std::string Url(const TcpStubServer& stub, const char* scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(stub.Port()) + "/live/stream";
    }
    testsupport::TempDir dir;
    TcpStubServer silent{TcpStubServer::AcceptSilently};
    TcpStubServer garbage{TcpStubServer::AnswerGarbage};
    testsupport::RtspTestServer rtsp;
    bool rtspReady = false;
    std::string clip;
};

struct State {
    const char* name;
    // Brings a fresh host into the state; false when it could not.
    std::function<bool(TimedHost&, const Servers&)> enter;
};

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

bool StartUrl(TimedHost& host, const std::string& url) {
    host.Push(u"url", Wide(url));
    HRESULT hr = S_FALSE;
    host.Call([&] { hr = host.ctrl->PlayVod(); });
    return hr == S_OK;
}

const State kStates[] = {
    {"idle", [](TimedHost&, const Servers&) { return true; }},
    {"connecting to a silent RTSP server",
     [](TimedHost& h, const Servers& s) { return StartUrl(h, s.Url(s.silent, "rtsp")); }},
    {"connecting to a silent RTMP server",
     [](TimedHost& h, const Servers& s) { return StartUrl(h, s.Url(s.silent, "rtmp")); }},
    {"connecting to a silent HTTP server",
     [](TimedHost& h, const Servers& s) { return StartUrl(h, s.Url(s.silent, "http")); }},
    {"failed on a garbage RTSP server",
     [](TimedHost& h, const Servers& s) {
         return StartUrl(h, s.Url(s.garbage, "rtsp")) && h.WaitForEvents(EVENT_ERROR, 1, kWait);
     }},
    {"playing live RTSP",
     [](TimedHost& h, const Servers& s) {
         return s.rtspReady && StartUrl(h, s.rtsp.Url()) && h.WaitForEvents(EVENT_PREVIEW_SUCCESS, 1, kWait);
     }},
    {"paused file",
     [](TimedHost& h, const Servers& s) {
         if (!StartUrl(h, s.clip) || !h.WaitForEvents(EVENT_PREVIEW_SUCCESS, 1, kWait) || !h.Settle()) return false;
         // The play button's notice, as a click posts it.
         PostMessageW(h.ctrl->GetHwnd(), WM_PLAY_NOTIFY, NOTIFY_PLAY_PAUSE, 0);
         h.Pump(std::chrono::milliseconds(50));
         return true;
     }},
    {"ended",
     [](TimedHost& h, const Servers& s) {
         return StartUrl(h, s.clip) && h.WaitForEvents(EVENT_PREVIEW_SUCCESS, 1, kWait) &&
                h.Call([&] { h.ctrl->StopPlayVod(); }) >= 0 && h.WaitForEvents(EVENT_PREVIEW_EOF, 1, kWait);
     }},
};

struct CallCase {
    const char* name;
    std::function<void(TimedHost&, const Servers&)> call;
};

const CallCase kCalls[] = {
    {"PlayVod on a silent server",
     [](TimedHost& h, const Servers& s) {
         h.Push(u"url", Wide(s.Url(s.silent, "rtsp")));
         h.ctrl->PlayVod();
     }},
    {"StopPlayVod", [](TimedHost& h, const Servers&) { h.ctrl->StopPlayVod(); }},
    {"stop, new url, PlayVod",
     [](TimedHost& h, const Servers& s) {
         h.ctrl->StopPlayVod();
         h.Push(u"url", Wide(s.Url(s.silent, "rtmp")));
         h.ctrl->PlayVod();
     }},
    {"RealPlay", [](TimedHost& h, const Servers&) { h.ctrl->RealPlay(); }},
    {"VideoWidth",
     [](TimedHost& h, const Servers&) {
         LONG w = 0;
         h.ctrl->VideoWidth(&w);
     }},
    {"ClearShape", [](TimedHost& h, const Servers&) { h.ctrl->ClearShape(); }},
};

TEST(HostTiming, NoCallAndNoDispatchedMessageHoldsTheHostInAnyState) {
    Servers servers;
    ASSERT_FALSE(servers.clip.empty());
    ASSERT_GT(servers.silent.Port(), 0);
    for (const State& state : kStates) {
        for (const CallCase& call : kCalls) {
            SCOPED_TRACE(std::string(call.name) + " while " + state.name);
            TimedHost host;
            ASSERT_TRUE(host.Ready());
            ASSERT_TRUE(state.enter(host, servers));
            const double callMs = host.Call([&] { call.call(host, servers); });
            EXPECT_LT(callMs, kHeldLimitMs);
            // What the call set going (a start on a silent server, an end)
            // reports back through the loop; none of it may hold the loop.
            // A start that hangs on its server is watched for 300 ms.
            host.PumpUntil([&] { return !host.ctrl->WorkPending(); }, std::chrono::milliseconds(300));
            EXPECT_LT(host.LongestMs(), kHeldLimitMs);
            // And the host can always end the run at once.
            EXPECT_LT(host.Call([&] { host.ctrl->StopPlayVod(); }), kHeldLimitMs);
            host.Settle();
            EXPECT_LT(host.LongestMs(), kHeldLimitMs);
        }
    }
}

}  // namespace
