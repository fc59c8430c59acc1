// The dhnetsdk stand-in against the simulator: binding by ordinal, logins,
// live and playback bytes opened with libavformat, progress, stops and the
// disconnect notice.
extern "C" {
#include <libavformat/avformat.h>
}
#include <dlfcn.h>
#include <signal.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "DevsimFixture.h"
#include "DhNetSdkLoader.h"

using namespace devsimtest;

namespace {

// Written by the disconnect callback and read by the tests, both under the lock. Being global, it
// keeps its values from one test to the next.
struct Disconnects {
    std::mutex lock;
    int count = 0;
    std::string ip;
    LONG port = 0;
} g_disconnects;

void CALLBACK OnDisconnect(LONG, char* ip, LONG port, void*) {
    std::lock_guard<std::mutex> lock(g_disconnects.lock);
    ++g_disconnects.count;
    g_disconnects.ip = ip;
    g_disconnects.port = port;
}

// Bytes a stream callback received, with the stop marker.
struct ByteSink {
    // Guards the bytes, counters and progress, which callbacks fill while a test polls. `stopped`
    // is atomic because tests set it without the lock.
    std::mutex lock;
    std::vector<uint8_t> bytes;
    // shortChunks counts deliveries under 4 bytes; afterStop counts callbacks, data or progress,
    // that arrive once the test has set `stopped`.
    int chunks = 0, shortChunks = 0, afterStop = 0;
    std::vector<std::pair<DWORD, DWORD>> progress;  // total, downloaded
    std::atomic<bool> stopped{false};

    void Add(const BYTE* data, DWORD size) {
        std::lock_guard<std::mutex> l(lock);
        if (stopped) ++afterStop;
        ++chunks;
        if (size < 4) ++shortChunks;
        bytes.insert(bytes.end(), data, data + size);
    }
    size_t Size() {
        std::lock_guard<std::mutex> l(lock);
        return bytes.size();
    }
    // The end is marked in the downloaded field of the latest report. Before the first report this
    // is false.
    bool Ended() {
        std::lock_guard<std::mutex> l(lock);
        return !progress.empty() && progress.back().second == DH_DOWNLOAD_DONE;
    }
    // `user` is the sink's address as given at registration, so the sink must outlive the stream.
    static void CALLBACK OnRealData(LONG, DWORD, BYTE* data, DWORD size, LONG, void* user) {
        static_cast<ByteSink*>(user)->Add(data, size);
    }
    static int CALLBACK OnPlayData(LONG, DWORD, BYTE* data, DWORD size, void* user) {
        static_cast<ByteSink*>(user)->Add(data, size);
        return 1;
    }
    static void CALLBACK OnProgress(LONG, DWORD total, DWORD downloaded, void* user) {
        auto* self = static_cast<ByteSink*>(user);
        std::lock_guard<std::mutex> l(self->lock);
        if (self->stopped) ++self->afterStop;
        self->progress.emplace_back(total, downloaded);
    }
};

// A read cursor over borrowed bytes for libavformat. The vector must stay alive and unchanged
// while demuxing, which is why live bytes are copied first.
struct MemoryInput {
    const std::vector<uint8_t>* bytes;
    size_t offset = 0;
    static int Read(void* opaque, uint8_t* buffer, int size) {
        auto* self = static_cast<MemoryInput*>(opaque);
        size_t left = self->bytes->size() - self->offset;
        // libavformat expects AVERROR_EOF at the end of the input; a return of 0 is not a valid
        // end mark.
        if (left == 0) return AVERROR_EOF;
        size_t n = left < static_cast<size_t>(size) ? left : static_cast<size_t>(size);
        std::memcpy(buffer, self->bytes->data() + self->offset, n);
        self->offset += n;
        return static_cast<int>(n);
    }
};

// Holds the packets of the best video stream only. Bytes that cannot be opened leave the codec at
// NONE and no packets.
struct Demuxed {
    AVCodecID codec = AV_CODEC_ID_NONE;
    std::vector<std::vector<uint8_t>> packets;
};

// Opens the bytes with libavformat's probe, as the passive stream client does.
Demuxed DemuxBytes(const std::vector<uint8_t>& bytes) {
    Demuxed out;
    MemoryInput input{&bytes};
    const int kBuffer = 32768;
    // The buffer must come from av_malloc, since libavformat may free it and put another in its
    // place. For that reason it is later released through io->buffer and not through the first
    // pointer.
    AVIOContext* io = avio_alloc_context(static_cast<uint8_t*>(av_malloc(kBuffer)), kBuffer, 0, &input,
                                         &MemoryInput::Read, nullptr, nullptr);
    AVFormatContext* context = avformat_alloc_context();
    // A context given its own pb leaves that I/O object to the caller: avformat_close_input does
    // not free it, so it is released by hand below, after the context.
    context->pb = io;
    if (avformat_open_input(&context, nullptr, nullptr, nullptr) == 0) {
        if (avformat_find_stream_info(context, nullptr) >= 0) {
            int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (video >= 0) out.codec = context->streams[video]->codecpar->codec_id;
            AVPacket* packet = av_packet_alloc();
            while (av_read_frame(context, packet) >= 0) {
                // When no video stream is found `video` is negative and matches no packet.
                if (packet->stream_index == video) out.packets.emplace_back(packet->data, packet->data + packet->size);
                av_packet_unref(packet);
            }
            av_packet_free(&packet);
        }
        avformat_close_input(&context);
    } else {
        // A failed avformat_open_input has already freed the context and set the pointer to null,
        // so this call does nothing then.
        avformat_free_context(context);
    }
    av_freep(&io->buffer);
    avio_context_free(&io);
    return out;
}

// A container may put an access unit delimiter before each access unit and
// a reader's parser may keep the next start code's leading zero: compare
// what the packet ends with, trailing zeros aside.
bool EndsWith(std::vector<uint8_t> packet, std::vector<uint8_t> au) {
    // Both arguments are copies, so they can be trimmed. A packet 09 F0 00 00 01 65 AA 00 matches
    // the unit 00 00 01 65 AA: the last zero goes, then the final five bytes are equal.
    while (!packet.empty() && packet.back() == 0)
        packet.pop_back();
    while (!au.empty() && au.back() == 0)
        au.pop_back();
    // The size test must come before the subtraction, which would otherwise point before the
    // packet's start. A unit with nothing left after trimming never matches.
    return !au.empty() && packet.size() >= au.size() && std::equal(au.begin(), au.end(), packet.end() - au.size());
}

class DhSdkTest : public DevsimFixture {
protected:
    void SetUp() override {
        DevsimFixture::SetUp();
        // Loading fills the function table, so it must come before Init and every other call
        // through sdk.
        ASSERT_EQ(DhNetSdkLoad(sdk), 0);
        ASSERT_TRUE(sdk.Init(&OnDisconnect, nullptr));
    }
    void TearDown() override { sdk.Cleanup(); }

    LONG Login(const std::string& user, const std::string& password, int port) {
        NET_IN_LOGIN_INFO in;
        std::memset(&in, 0, sizeof(in));
        in.dwSize = sizeof(in);
        std::strcpy(in.szIP, "127.0.0.1");
        in.nPort = port;
        // The struct is zeroed and one byte less than the field is copied, so an overlong name is
        // cut but still terminated.
        std::strncpy(in.szUserName, user.c_str(), sizeof(in.szUserName) - 1);
        std::strncpy(in.szPassword, password.c_str(), sizeof(in.szPassword) - 1);
        NET_OUT_LOGIN_INFO out;
        std::memset(&out, 0, sizeof(out));
        out.dwSize = sizeof(out);
        return sdk.Login(&in, &out);
    }
    LONG Login() { return Login(kUser, kPassword, Port()); }

    // The seconds count from 10:00:00, where the recording begins, so they are offsets into the
    // clip and must stay within 0 to 59. The same sink receives both progress and data; a result
    // of 0 means refused.
    LONG StartPlayback(LONG login, int channel, int fromSecond, int toSecond, ByteSink& sink) {
        NET_TIME begin{2024, 5, 1, 10, 0, static_cast<DWORD>(fromSecond)};
        NET_TIME end{2024, 5, 1, 10, 0, static_cast<DWORD>(toSecond)};
        return sdk.CLIENT_PlayBackByTimeEx(login, channel, &begin, &end, nullptr, &ByteSink::OnProgress, &sink,
                                           &ByteSink::OnPlayData, &sink);
    }

    DhNetSdkFunctions sdk;
};

}  // namespace

TEST_F(DhSdkTest, OperationsAreReachedByOrdinalOnly) {
    // RTLD_NOLOAD gives a handle only if the library is already in the process, which SetUp's load
    // sees to. It still adds a reference, hence the dlclose.
    void* self = dlopen("libdhnetsdk.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(self, nullptr);
    EXPECT_NE(dlsym(self, "DhNetSdkProcByOrdinal"), nullptr);
    for (const char* name : {"CLIENT_RealPlayEx", "CLIENT_PlayBackByTimeEx", "DhLogin", "DhRealPlayEx"})
        EXPECT_EQ(dlsym(self, name), nullptr) << name;
    dlclose(self);
    EXPECT_EQ(DhNetSdkProcByOrdinal(3), nullptr);
    EXPECT_EQ(DhNetSdkProcByOrdinal(0), nullptr);
}

TEST_F(DhSdkTest, LoginAcceptedOrRefusedWithErrorNumber) {
    LONG login = Login();
    ASSERT_NE(login, 0);
    EXPECT_TRUE(sdk.Logout(login));
    EXPECT_EQ(Login(kUser, "wrong", Port()), 0);
    EXPECT_EQ(sdk.GetLastError(), static_cast<DWORD>(DH_ERR_PASSWORD));
    // The refusal lasts until it is lifted, which SetUp does before the next test.
    ASSERT_TRUE(Control("refuse-logins"));
    EXPECT_EQ(Login(), 0);
    EXPECT_EQ(sdk.GetLastError(), static_cast<DWORD>(DH_ERR_REFUSED));
    // Checked last, so the log covers the accepted login as well as the one refused despite the
    // right password.
    EXPECT_EQ(SimulatorLog().find(kPassword), std::string::npos) << "the simulator logged a password";
}

TEST_F(DhSdkTest, LiveBytesOpenWithLibavformatAsTheChannelsFrames) {
    LONG login = Login();
    ASSERT_NE(login, 0);
    // The simulator has channels 0 and 1, so 2 and -1 are the nearest numbers outside the range.
    EXPECT_EQ(sdk.CLIENT_RealPlayEx(login, 2, nullptr, 0), 0);
    EXPECT_EQ(sdk.GetLastError(), static_cast<DWORD>(DH_ERR_CHANNEL));
    EXPECT_EQ(sdk.CLIENT_RealPlayEx(login, -1, nullptr, 0), 0);

    ByteSink sink;
    LONG live = sdk.CLIENT_RealPlayEx(login, 1, nullptr, 0);
    ASSERT_NE(live, 0);
    sdk.SetRealDataCallBack(live, &ByteSink::OnRealData, &sink, 1);
    const auto& reference = Media(1).Frames();
    Demuxed demuxed;
    EXPECT_TRUE(WaitFor(
        [&] {
            // The bytes are copied under the lock and demuxed outside it, so callbacks are not
            // held up. Each poll demuxes again from the first byte.
            std::vector<uint8_t> copy;
            {
                std::lock_guard<std::mutex> lock(sink.lock);
                copy = sink.bytes;
            }
            demuxed = DemuxBytes(copy);
            // Waits for 31 packets although 30 are compared, because the newest one may be
            // incomplete while bytes are still arriving.
            return demuxed.packets.size() >= 31;
        },
        15000));
    EXPECT_TRUE(sdk.StopRealPlay(live));

    EXPECT_EQ(demuxed.codec, AV_CODEC_ID_HEVC);
    ASSERT_GE(demuxed.packets.size(), 30u);
    // Frames before the callback was set are dropped: the bytes begin at one
    // of the channel's key frames and go on in order from there.
    size_t first = 0;
    while (first < reference.size() && !(reference[first].key && EndsWith(demuxed.packets[0], reference[first].data)))
        ++first;
    ASSERT_LT(first, reference.size()) << "the first frame is none of the channel's key frames";
    // The live stream repeats the clip, so the index wraps: starting at key frame 75 of 100,
    // packet 25 is compared with frame 0.
    for (size_t i = 0; i < 30; ++i)
        EXPECT_TRUE(EndsWith(demuxed.packets[i], reference[(first + i) % reference.size()].data)) << "frame " << i;
    EXPECT_EQ(sink.shortChunks, 0);
    // More chunks than packets shows that frames are delivered in pieces, not one per callback.
    EXPECT_GT(sink.chunks, static_cast<int>(demuxed.packets.size()));
}

TEST_F(DhSdkTest, PlaybackDeliversTheRangeAndEndsProgressWithMinusOne) {
    LONG login = Login();
    ASSERT_NE(login, 0);
    ByteSink sink;
    // Seconds 1 to 2 at 25 fps are 25 frames, numbers 25 to 49. The range begins on a key frame,
    // so the first packet can be decoded.
    LONG playback = StartPlayback(login, 0, 1, 2, sink);
    ASSERT_NE(playback, 0) << sdk.GetLastError();
    EXPECT_TRUE(WaitFor([&] { return sink.Ended(); }, 15000));
    EXPECT_TRUE(sdk.StopPlayBack(playback));

    const auto& reference = Media(0).Frames();
    Demuxed demuxed = DemuxBytes(sink.bytes);
    EXPECT_EQ(demuxed.codec, AV_CODEC_ID_H264);
    ASSERT_EQ(demuxed.packets.size(), 25u);
    for (size_t i = 0; i < 25; ++i)
        EXPECT_TRUE(EndsWith(demuxed.packets[i], reference[25 + i].data)) << i;

    // Progress is measured in access unit bytes, not in the bytes delivered, which also carry the
    // container's overhead.
    uint64_t total = 0;
    for (size_t i = 25; i < 50; ++i)
        total += reference[i].data.size();
    ASSERT_GE(sink.progress.size(), 2u);
    EXPECT_EQ(sink.progress.back().second, DH_DOWNLOAD_DONE);
    // The last report holds only the end marker, so the one before it must show the full amount.
    EXPECT_EQ(sink.progress[sink.progress.size() - 2].second, total);
    for (const auto& p : sink.progress)
        EXPECT_EQ(p.first, total);

    // A range that ends where it begins is refused as a bad parameter.
    EXPECT_EQ(StartPlayback(login, 0, 0, 0, sink), 0);
    EXPECT_EQ(sdk.GetLastError(), static_cast<DWORD>(DH_ERR_PARAMETER));
}

TEST_F(DhSdkTest, StopReturnsPromptlyAndNoCallbackFollows) {
    LONG login = Login();
    ASSERT_NE(login, 0);
    ByteSink live, playback;
    LONG liveHandle = sdk.CLIENT_RealPlayEx(login, 0, nullptr, 0);
    ASSERT_NE(liveHandle, 0);
    sdk.SetRealDataCallBack(liveHandle, &ByteSink::OnRealData, &live, 1);
    LONG playHandle = StartPlayback(login, 1, 0, 59, playback);
    ASSERT_NE(playHandle, 0);
    // Both streams must be delivering before the stop, or the check for late callbacks would prove
    // nothing.
    EXPECT_TRUE(WaitFor([&] { return live.Size() > 10000 && playback.Size() > 10000; }, 15000));

    auto started = std::chrono::steady_clock::now();
    EXPECT_TRUE(sdk.StopRealPlay(liveHandle));
    // Set only after the stop call has returned: callbacks during the call are allowed, later ones
    // are counted.
    live.stopped = true;
    EXPECT_TRUE(sdk.StopPlayBack(playHandle));
    playback.stopped = true;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    // Gives a late callback time to arrive before the counters are read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(live.afterStop, 0);
    EXPECT_EQ(playback.afterStop, 0);
}

TEST_F(DhSdkTest, StallHoldsTheStreamAndDropFiresTheDisconnectCallback) {
    LONG login = Login();
    ASSERT_NE(login, 0);
    ByteSink live;
    LONG handle = sdk.CLIENT_RealPlayEx(login, 0, nullptr, 0);
    ASSERT_NE(handle, 0);
    sdk.SetRealDataCallBack(handle, &ByteSink::OnRealData, &live, 1);
    ASSERT_TRUE(WaitFor([&] { return live.Size() > 5000; }, 15000));

    ASSERT_TRUE(Control("stall"));
    // Lets data already on its way arrive before the size is noted. In the following 700 ms an
    // unstalled stream would bring about 17 frames at 25 fps.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    size_t held = live.Size();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(live.Size(), held);
    ASSERT_TRUE(Control("resume"));
    EXPECT_TRUE(WaitFor([&] { return live.Size() > held; }, 10000));

    {
        std::lock_guard<std::mutex> lock(g_disconnects.lock);
        // Clears what earlier tests may have left, so the count of 1 belongs to the drop below.
        g_disconnects.count = 0;
    }
    Signal(SIGUSR1);
    EXPECT_TRUE(WaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(g_disconnects.lock);
            return g_disconnects.count == 1;
        },
        10000));
    {
        std::lock_guard<std::mutex> lock(g_disconnects.lock);
        EXPECT_EQ(g_disconnects.ip, "127.0.0.1");
        EXPECT_EQ(g_disconnects.port, Port());
    }
    // After the connection is lost, both handles must still be accepted for stopping and logging
    // out.
    EXPECT_TRUE(sdk.StopRealPlay(handle));
    EXPECT_TRUE(sdk.Logout(login));
}
