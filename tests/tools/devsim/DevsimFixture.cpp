#include "DevsimFixture.h"

namespace devsimtest {

std::unique_ptr<testsupport::DevsimProcess> DevsimFixture::s_simulator;
std::unique_ptr<ChannelMedia> DevsimFixture::s_media[2];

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

void DevsimFixture::SetUpTestSuite() {
    std::string h264 = H264Clip();
    std::string h265 = H265Clip();
    testsupport::DevsimOptions options;
    options.user = kUser;
    options.password = kPassword;
    options.firstDigitalChannel = kFirstDigitalChannel;
    options.channels = {{h264, kRecordStart}, {h265, kRecordStart}};
    s_simulator = std::make_unique<testsupport::DevsimProcess>(options);
    for (int i = 0; i < 2; ++i) {
        s_media[i] = std::make_unique<ChannelMedia>();
        s_media[i]->Load(i == 0 ? h264 : h265);
    }
}

void DevsimFixture::TearDownTestSuite() {
    s_simulator.reset();
    s_media[0].reset();
    s_media[1].reset();
}

void DevsimFixture::SetUp() {
    ASSERT_TRUE(s_simulator && s_simulator->Running()) << "the simulator did not start";
    ASSERT_GT(Media(0).Frames().size(), 50u);
    ASSERT_GT(Media(1).Frames().size(), 50u);
    // Each test starts from a device that serves normally.
    Control("accept-logins");
    Control("resume");
    Control("show-frame-rate");
}

bool DevsimFixture::Control(const std::string& verb) { return s_simulator->Control(verb); }

std::string DevsimFixture::SimulatorLog() { return s_simulator->Log(); }

}  // namespace devsimtest
