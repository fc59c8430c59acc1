// The client's own contract: Create/Destroy, defaults before a start, the
// version texts, and the start/stop discipline.
#include <gtest/gtest.h>

#include <cstring>

#include "PacketRecorder.h"
#include "StreamClientImpl.h"
#include "TestClips.h"

TEST(StreamClient, DestroyIgnoresNullAndClearsThePointer) {
    IStreamClient::Destroy(nullptr);
    IStreamClient* none = nullptr;
    IStreamClient::Destroy(&none);
    EXPECT_EQ(none, nullptr);

    IStreamClient* client = IStreamClient::Create(ActivePull, FrameRateCtrlOn);
    ASSERT_NE(client, nullptr);
    IStreamClient::Destroy(&client);
    EXPECT_EQ(client, nullptr);
}

TEST(StreamClient, UnknownModuleMakesNoClient) {
    EXPECT_EQ(IStreamClient::Create(static_cast<enDataModule>(7), FrameRateCtrlOn), nullptr);
}

TEST(StreamClient, QueriesBeforeStartGiveDefaults) {
    for (enDataModule module : {ActivePull, PassiveReceived}) {
        SCOPED_TRACE(module);
        ClientHolder client(module);
        const unsigned char bytes[4] = {0, 0, 0, 1};
        EXPECT_EQ(client->Pause(), 0);
        EXPECT_EQ(client->CheckPaused(), -1);
        EXPECT_EQ(client->GetFrameRate(), 0);
        EXPECT_EQ(client->GetDuration(), 0);
        EXPECT_EQ(client->Seek(1000), 0);
        EXPECT_EQ(client->PushData(bytes, sizeof(bytes)), 0);
        EXPECT_EQ(client->GetBufferedSize(), 0);
        EXPECT_EQ(client->WaitUntilConsumed(), -1);
        EXPECT_STREQ(client->GetLibVersion(), "Undefine");
        EXPECT_STREQ(client->GetBuildTime(), "Undefine");
        EXPECT_EQ(client->Stop(), 0);
    }
}

TEST(StreamClient, CreateWritesTheVersionMessage) {
    testing::internal::CaptureStdout();
    IStreamClient* client = IStreamClient::Create(PassiveReceived, FrameRateCtrlOn);
    std::string out = testing::internal::GetCapturedStdout();
    IStreamClient::Destroy(&client);
    EXPECT_NE(out.find("LIBDURNEL VERSION:Undefine BUILDTIME:Undefine\n"), std::string::npos) << out;
}

TEST(StreamClient, SecondStartKeepsTheFirstRunAndStopReleasesTheSource) {
    ScopedTuning unpaced([] {
        DurnelTuning t;
        t.pacePull = false;
        return t;
    }());
    std::string h264 = MakeClip({"pull-h264-25.mp4", 1, 25, 2, ""});
    PacketRecorder recorder;
    PacketRecorder other;
    auto* client = new StreamClientImpl(ActivePull, FrameRateCtrlOn);
    ASSERT_EQ(client->Start(h264.c_str(), true, &recorder), 0);
    EXPECT_EQ(client->Start("/nonexistent/file.mp4", true, &other), 0);
    ASSERT_TRUE(recorder.WaitForEvent(20000));
    // Finished: the thread has ended, the source still answers.
    EXPECT_EQ(client->GetFrameRate(), 25);
    EXPECT_LT(ElapsedMs([&] { client->Stop(); }), 1000);
    EXPECT_FALSE(client->HasSource());
    EXPECT_EQ(client->GetFrameRate(), 0);
    EXPECT_EQ(other.PacketCount(), 0u);
    EXPECT_EQ(recorder.Events().size(), 1u);
    IStreamClient* base = client;
    IStreamClient::Destroy(&base);
}
