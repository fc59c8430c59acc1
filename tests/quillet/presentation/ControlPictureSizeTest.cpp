// A file whose pictures are wider than the control presents: the host is
// told the size once with the picture-refused event, and the run itself
// neither fails nor shows a picture.
#include "HostedControlTest.h"
#include "TestSupport.h"

using namespace windowtest;
using namespace controltest;

namespace {

class ControlPictureSize : public HostedControlTest {
protected:
    void SetUp() override {
        HostedControlTest::SetUp();
        CreateControl(320, 240);
    }
};

TEST_F(ControlPictureSize, PicturesWiderThan8192AreRefusedWithAnEvent) {
    const std::string clip = testsupport::CachedClip(
        "picture-8208x16.mp4", "-f lavfi -i color=c=gray:size=8208x16:rate=25 -t 1 -c:v libx264 -bf 0");
    ASSERT_EQ(S_OK, PlayUrl(*m_ctrl, clip));
    ASSERT_TRUE(PumpUntil([&] { return m_sink.Count(EVENT_PICTURE_REFUSED) > 0; }, 20000));
    EXPECT_EQ(1u, m_sink.Count(EVENT_PICTURE_REFUSED, "picture too large: 8208x16"));
    EXPECT_EQ(0u, m_sink.Count(EVENT_PREVIEW_SUCCESS));
    EXPECT_EQ(0u, m_sink.Count(EVENT_ERROR));
}

}  // namespace
