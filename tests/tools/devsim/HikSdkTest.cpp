// The HCNetSDK stand-in against the simulator: logins, live view demuxed the
// way the Hik adapter does it, playback by time, stops, stalls and reconnects.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <sstream>
#include <vector>

#include "DevsimFixture.h"
#include "DevsimProcess.h"
#include "HCNetSDK.h"
#include "psformat/PsFrameDemuxer.h"

using namespace devsimtest;

namespace {

class HikSdkTest : public DevsimFixture {
protected:
    void SetUp() override {
        DevsimFixture::SetUp();
        ASSERT_TRUE(NET_DVR_Init());
        NET_DVR_SetConnectTime(3000, 1);
        NET_DVR_SetReconnect(10000, 1);
    }
    void TearDown() override { NET_DVR_Cleanup(); }

    static LONG Login(const std::string& user, const std::string& password, int port,
                      NET_DVR_DEVICEINFO_V40* info = nullptr) {
        NET_DVR_USER_LOGIN_INFO login;
        std::memset(&login, 0, sizeof(login));
        std::strcpy(login.sDeviceAddress, "127.0.0.1");
        login.wPort = static_cast<WORD>(port);
        std::strncpy(login.sUserName, user.c_str(), sizeof(login.sUserName) - 1);
        std::strncpy(login.sPassword, password.c_str(), sizeof(login.sPassword) - 1);
        NET_DVR_DEVICEINFO_V40 ignored;
        return NET_DVR_Login_V40(&login, info ? info : &ignored);
    }
    static LONG Login() { return Login(kUser, kPassword, Port()); }
};

// Collects a live view as the Hik adapter does: the bytes from one pack
// header to the next go to the demuxer as one input.
class LiveCollector : public PSFrameDemuxerCallback {
public:
    static void CALLBACK OnData(LONG, DWORD type, BYTE* data, DWORD size, void* user) {
        static_cast<LiveCollector*>(user)->Take(type, data, size);
    }
    void Take(DWORD type, const BYTE* data, DWORD size) {
        std::lock_guard<std::mutex> lock(m_lock);
        ++callbacks;
        if (stopped) ++callbacksAfterStop;
        types.push_back(type);
        if (type != NET_DVR_STREAMDATA) return;
        if (size < 4) ++shortChunks;
        bool packStart = size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1 && data[3] == 0xBA;
        (packStart ? chunksWithPackHeader : chunksWithout)++;
        if (packStart) {
            m_demuxer.InputData(m_pack.data(), static_cast<int>(m_pack.size()));
            m_pack.clear();
        }
        m_pack.insert(m_pack.end(), data, data + size);
    }
    void OnVideoFrame(const unsigned char* data, int size, int streamType, int64_t) override {
        frames.emplace_back(data, data + size);
        streamTypes.push_back(streamType);
    }
    size_t FrameCount() {
        std::lock_guard<std::mutex> lock(m_lock);
        return frames.size();
    }
    int Callbacks() {
        std::lock_guard<std::mutex> lock(m_lock);
        return callbacks;
    }

    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<int> streamTypes;
    std::vector<DWORD> types;
    int callbacks = 0, callbacksAfterStop = 0, shortChunks = 0, chunksWithPackHeader = 0, chunksWithout = 0;
    std::atomic<bool> stopped{false};

private:
    PsFrameDemuxer m_demuxer{this};
    std::vector<uint8_t> m_pack;
};

struct PlaybackCollector {
    static void CALLBACK OnPacket(LONG, NET_DVR_PACKET_INFO_EX* packet, void* user) {
        auto* self = static_cast<PlaybackCollector*>(user);
        std::lock_guard<std::mutex> lock(self->lock);
        if (self->stopped) ++self->afterStop;
        Packet p;
        p.type = packet->dwPacketType;
        p.timeMs = LocalMs(static_cast<int>(packet->dwYear), static_cast<int>(packet->dwMonth),
                           static_cast<int>(packet->dwDay), static_cast<int>(packet->dwHour),
                           static_cast<int>(packet->dwMinute), static_cast<int>(packet->dwSecond)) +
                   packet->dwMillisecond;
        p.frameRate = packet->dwFrameRate;
        p.bytes.assign(packet->pPacketBuffer, packet->pPacketBuffer + packet->dwPacketSize);
        self->packets.push_back(std::move(p));
    }
    size_t Count() {
        std::lock_guard<std::mutex> l(lock);
        return packets.size();
    }
    struct Packet {
        DWORD type;
        int64_t timeMs;
        DWORD frameRate;
        std::vector<uint8_t> bytes;
    };
    std::mutex lock;
    std::vector<Packet> packets;
    std::atomic<bool> stopped{false};
    int afterStop = 0;
};

NET_DVR_TIME Time(int hour, int minute, int second) {
    return NET_DVR_TIME{2024, 5, 1, static_cast<DWORD>(hour), static_cast<DWORD>(minute), static_cast<DWORD>(second)};
}

// Live view of channel, its data going to collector (or to no user at all).
LONG StartLive(LONG user, LONG channel, LiveCollector* collector) {
    NET_DVR_PREVIEWINFO preview;
    std::memset(&preview, 0, sizeof(preview));
    preview.lChannel = channel;
    return NET_DVR_RealPlay_V40(user, &preview, &LiveCollector::OnData, collector);
}

LONG StartPlayback(LONG user, LONG channel, NET_DVR_TIME begin, NET_DVR_TIME end, PlaybackCollector& collector) {
    NET_DVR_VOD_PARA request;
    std::memset(&request, 0, sizeof(request));
    request.dwSize = sizeof(request);
    request.struIDInfo.dwSize = sizeof(request.struIDInfo);
    request.struIDInfo.dwChannel = static_cast<DWORD>(channel);
    request.struBeginTime = begin;
    request.struEndTime = end;
    LONG handle = NET_DVR_PlayBackByTime_V40(user, &request);
    if (handle < 0) return handle;
    EXPECT_TRUE(NET_DVR_SetPlayBackESCallBack(handle, &PlaybackCollector::OnPacket, &collector));
    EXPECT_TRUE(NET_DVR_PlayBackControl_V40(handle, NET_DVR_PLAYSTART, nullptr, 0, nullptr, nullptr));
    return handle;
}

}  // namespace

TEST_F(HikSdkTest, LoginReportsFirstDigitalChannelAndErrors) {
    NET_DVR_DEVICEINFO_V40 info;
    std::memset(&info, 0xAB, sizeof(info));
    LONG user = Login(kUser, kPassword, Port(), &info);
    ASSERT_GE(user, 0);
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&info)[66], kFirstDigitalChannel);
    EXPECT_EQ(NET_DVR_GetLastError(), static_cast<DWORD>(NET_DVR_NOERROR));
    EXPECT_TRUE(NET_DVR_Logout(user));

    struct Case {
        const char* what;
        std::string user, password;
        int port;
        DWORD error;
    } cases[] = {
        {"wrong password", kUser, "wrong", Port(), NET_DVR_ERR_PASSWORD},
        {"unknown user", "nobody", kPassword, Port(), NET_DVR_ERR_PASSWORD},
        {"nothing listening", kUser, kPassword, testsupport::FreeLoopbackPort(), NET_DVR_ERR_CONNECT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Login(c.user, c.password, c.port), -1) << c.what;
        EXPECT_EQ(NET_DVR_GetLastError(), c.error) << c.what;
    }
    ASSERT_TRUE(Control("refuse-logins"));
    EXPECT_EQ(Login(), -1);
    EXPECT_EQ(NET_DVR_GetLastError(), static_cast<DWORD>(NET_DVR_ERR_REFUSED));
    EXPECT_EQ(SimulatorLog().find(kPassword), std::string::npos) << "the simulator logged a password";
}

TEST_F(HikSdkTest, LoginGivesUpAfterTheConnectWaitTime) {
    // A listener that accepts the connection but never answers.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ASSERT_TRUE(NET_DVR_SetConnectTime(500, 1));
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(Login(kUser, kPassword, ntohs(addr.sin_port)), -1);
    EXPECT_EQ(NET_DVR_GetLastError(), static_cast<DWORD>(NET_DVR_ERR_NETWORK));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    ::close(fd);
}

TEST_F(HikSdkTest, LiveViewDemuxesToTheChannelsAccessUnitsInOrder) {
    struct Case {
        LONG channel;
        int mediaIndex;
        int streamType;
    } cases[] = {{kFirstDigitalChannel, 0, 0x1B}, {kFirstDigitalChannel + 1, 1, 0x24}};
    LONG user = Login();
    ASSERT_GE(user, 0);
    for (const Case& c : cases) {
        LiveCollector collector;
        NET_DVR_PREVIEWINFO preview;
        std::memset(&preview, 0, sizeof(preview));
        preview.lChannel = c.channel;
        preview.bBlocked = 1;
        LONG handle = NET_DVR_RealPlay_V40(user, &preview, &LiveCollector::OnData, &collector);
        ASSERT_GE(handle, 0) << NET_DVR_GetLastError();
        const size_t wanted = 30;
        EXPECT_TRUE(WaitFor([&] { return collector.FrameCount() >= wanted; }, 15000));
        EXPECT_TRUE(NET_DVR_StopRealPlay(handle));

        const auto& reference = Media(c.mediaIndex).Frames();
        ASSERT_GE(collector.frames.size(), wanted);
        for (size_t i = 0; i < wanted; ++i) {
            EXPECT_EQ(collector.frames[i], reference[i].data) << "access unit " << i;
            EXPECT_EQ(collector.streamTypes[i], c.streamType);
        }
        ASSERT_FALSE(collector.types.empty());
        EXPECT_EQ(collector.types[0], static_cast<DWORD>(NET_DVR_SYSHEAD));
        EXPECT_EQ(collector.shortChunks, 0);
        EXPECT_GT(collector.chunksWithPackHeader, 0);
        EXPECT_GT(collector.chunksWithout, 0);
    }
}

TEST_F(HikSdkTest, LiveViewRejectsUnknownChannelAndLogin) {
    LONG user = Login();
    ASSERT_GE(user, 0);
    EXPECT_EQ(StartLive(user, kFirstDigitalChannel + 2, nullptr), -1);
    EXPECT_EQ(NET_DVR_GetLastError(), static_cast<DWORD>(NET_DVR_ERR_CHANNEL));
    EXPECT_EQ(StartLive(user + 100, kFirstDigitalChannel, nullptr), -1);
    EXPECT_EQ(NET_DVR_GetLastError(), static_cast<DWORD>(NET_DVR_ERR_NOT_LOGGED_IN));
}

TEST_F(HikSdkTest, PlaybackByTimeGivesHeaderThenFramesInsideTheRange) {
    struct Case {
        LONG channel;
        bool h265;
    } cases[] = {{kFirstDigitalChannel, false}, {kFirstDigitalChannel + 1, true}};
    LONG user = Login();
    ASSERT_GE(user, 0);
    const int64_t begin = LocalMs(2024, 5, 1, 10, 0, 1);
    const int64_t end = LocalMs(2024, 5, 1, 10, 0, 2);
    for (const Case& c : cases) {
        PlaybackCollector collector;
        LONG handle = StartPlayback(user, c.channel, Time(10, 0, 1), Time(10, 0, 2), collector);
        ASSERT_GE(handle, 0) << NET_DVR_GetLastError();
        // One second of recording at 25 fps, paced in real time: a header and 25 frames.
        EXPECT_TRUE(WaitFor([&] { return collector.Count() >= 26; }, 15000));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(NET_DVR_SetPlayBackESCallBack(handle, nullptr, nullptr));
        EXPECT_TRUE(NET_DVR_StopPlayBack(handle));

        ASSERT_EQ(collector.packets.size(), 26u);
        const auto& header = collector.packets[0];
        EXPECT_EQ(header.type, static_cast<DWORD>(NET_DVR_PACKET_HEADER));
        ASSERT_GE(header.bytes.size(), 12u);
        uint16_t format;
        std::memcpy(&format, header.bytes.data() + 10, 2);
        EXPECT_EQ(format == 5, c.h265);
        EXPECT_EQ(collector.packets[1].type, static_cast<DWORD>(NET_DVR_PACKET_KEY_FRAME));
        for (size_t i = 1; i < collector.packets.size(); ++i) {
            const auto& p = collector.packets[i];
            EXPECT_GE(p.timeMs, begin) << i;
            EXPECT_LT(p.timeMs, end) << i;
            EXPECT_EQ(p.frameRate, 25u);
            EXPECT_LT(p.type, 10u);
        }
        // The first frame of the range is the key frame recorded at 10:00:01.
        EXPECT_EQ(collector.packets[1].bytes, Media(c.h265 ? 1 : 0).Frames()[25].data);
    }
}

TEST_F(HikSdkTest, PlaybackOutsideTheRecordingIsRefused) {
    LONG user = Login();
    ASSERT_GE(user, 0);
    PlaybackCollector collector;
    EXPECT_EQ(StartPlayback(user, kFirstDigitalChannel, Time(9, 0, 0), Time(9, 59, 59), collector), -1);
    EXPECT_EQ(NET_DVR_GetLastError(), static_cast<DWORD>(NET_DVR_ERR_NO_RECORD));
    EXPECT_EQ(StartPlayback(user, kFirstDigitalChannel, Time(10, 0, 5), Time(10, 0, 5), collector), -1);
    EXPECT_EQ(NET_DVR_GetLastError(), static_cast<DWORD>(NET_DVR_ERR_PARAMETER));
}

TEST_F(HikSdkTest, StopsReturnPromptlyAndNoCallbackFollows) {
    LONG user = Login();
    ASSERT_GE(user, 0);
    LiveCollector live;
    LONG liveHandle = StartLive(user, kFirstDigitalChannel, &live);
    ASSERT_GE(liveHandle, 0);
    PlaybackCollector playback;
    LONG playHandle = StartPlayback(user, kFirstDigitalChannel + 1, Time(10, 0, 0), Time(11, 0, 0), playback);
    ASSERT_GE(playHandle, 0);
    EXPECT_TRUE(WaitFor([&] { return live.Callbacks() > 10 && playback.Count() > 5; }, 15000));

    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(NET_DVR_StopRealPlay(liveHandle));
    live.stopped = true;
    EXPECT_TRUE(NET_DVR_StopPlayBack(playHandle));
    playback.stopped = true;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(live.callbacksAfterStop, 0);
    EXPECT_EQ(playback.afterStop, 0);
    EXPECT_FALSE(NET_DVR_StopRealPlay(liveHandle));
    EXPECT_EQ(NET_DVR_GetLastError(), static_cast<DWORD>(NET_DVR_ERR_HANDLE));
}

TEST_F(HikSdkTest, StalledDeviceHoldsTheStreamAndDroppedOneReconnects) {
    NET_DVR_SetReconnect(300, 1);
    LONG user = Login();
    ASSERT_GE(user, 0);
    LiveCollector live;
    LONG handle = StartLive(user, kFirstDigitalChannel, &live);
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(WaitFor([&] { return live.FrameCount() >= 5; }, 15000));

    ASSERT_TRUE(Control("stall"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int held = live.Callbacks();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(live.Callbacks(), held) << "data arrived during a stall";
    ASSERT_TRUE(Control("resume"));
    EXPECT_TRUE(WaitFor([&] { return live.Callbacks() > held; }, 10000));

    // A dropped connection comes back after the reconnect interval with a
    // new system header, and its frames still demux in order.
    size_t framesBefore = live.FrameCount();
    ASSERT_TRUE(Control("drop"));
    EXPECT_TRUE(WaitFor([&] { return live.FrameCount() >= framesBefore + 10; }, 15000));
    EXPECT_TRUE(NET_DVR_StopRealPlay(handle));
    int headers = 0;
    for (DWORD type : live.types)
        headers += type == NET_DVR_SYSHEAD;
    EXPECT_EQ(headers, 2);
}

TEST_F(HikSdkTest, HiddenFrameRateIsReportedAsZero) {
    ASSERT_TRUE(Control("hide-frame-rate"));
    LONG user = Login();
    ASSERT_GE(user, 0);
    PlaybackCollector collector;
    LONG handle = StartPlayback(user, kFirstDigitalChannel, Time(10, 0, 1), Time(10, 0, 2), collector);
    ASSERT_GE(handle, 0) << NET_DVR_GetLastError();
    EXPECT_TRUE(WaitFor([&] { return collector.Count() >= 3; }, 15000));
    EXPECT_TRUE(NET_DVR_StopPlayBack(handle));
    for (const auto& packet : collector.packets)
        EXPECT_EQ(packet.frameRate, 0u);
}

TEST_F(HikSdkTest, SendLogHoldsEveryLiveFrameWithItsSendTime) {
    testsupport::TempDir dir;
    testsupport::DevsimOptions options;
    options.user = kUser;
    options.password = kPassword;
    options.channels = {{H264Clip(), kRecordStart}};
    options.sendLog = dir.File("sent.txt");
    testsupport::DevsimProcess simulator(options);
    LONG user = Login(kUser, kPassword, simulator.Port());
    ASSERT_GE(user, 0);
    LiveCollector live;
    const int64_t before =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    LONG handle = StartLive(user, 1, &live);
    ASSERT_GE(handle, 0);
    ASSERT_TRUE(WaitFor([&] { return live.FrameCount() >= 10; }, 15000));
    EXPECT_TRUE(NET_DVR_StopRealPlay(handle));

    std::vector<unsigned char> bytes = testsupport::ReadFileBytes(options.sendLog);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    int channel = -1;
    long long pts = -1, sentUs = 0;
    std::vector<long long> ptsSent;
    while (lines >> channel >> pts >> sentUs) {
        EXPECT_EQ(channel, 0);
        EXPECT_GE(sentUs, before * 1000) << "microseconds since the epoch";
        ptsSent.push_back(pts);
    }
    ASSERT_GE(ptsSent.size(), 10u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(ptsSent[i], Media(0).Frames()[i].pts) << i;
}
