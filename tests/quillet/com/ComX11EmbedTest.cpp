// A COM container whose window is a host's X window: the in-place site
// answers GetWindow with the X11 parent, and the control created by class id
// through the registry shows its clip in that X window, read back from the
// X server, with the host's loop running on the wakeup descriptor.
#include "ComTestHost.h"
#include "HostLoop.h"
#include "NativeEmbedding.h"
// After GoogleTest: Xlib's macros break its templates.
#include "X11TestScreen.h"

using namespace comtest;

namespace {

TEST(ComX11Embed, TheControlActivatedInPlaceInAnX11ParentShowsItsClipThere) {
    testsupport::X11TestScreen screen;
    std::string why;
    if (!screen.Start(why)) GTEST_SKIP() << "Xvfb cannot start: " << why;
    RegistryRoot root;
    ASSERT_EQ(0, RunRegsvr({"/s", ModulePath()}));
    Apartment apartment;
    HWND parent = CreateX11ParentWindow(screen.CreateWindow(100, 50, 320, 240));
    ASSERT_TRUE(parent) << GetLastError();
    ContainerSiteImpl site;
    site.SetPlace(parent, {0, 0, 320, 240});
    EventSink sink;
    {
        CComPtr<IQuilletCtrl> ctrl;
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_QuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IQuilletCtrl,
                                         reinterpret_cast<void**>(&ctrl)));
        CComPtr<IOleObject> object;
        ASSERT_EQ(S_OK, ctrl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)));
        ASSERT_EQ(S_OK, object->SetClientSite(&site));
        RECT position{0, 0, 320, 240};
        ASSERT_EQ(S_OK, object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, parent, &position));
        CComPtr<IOleInPlaceObject> inPlace;
        ASSERT_EQ(S_OK, ctrl->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)));
        HWND window = nullptr;
        ASSERT_EQ(S_OK, inPlace->GetWindow(&window));
        EXPECT_EQ(parent, GetParent(window));
        CComPtr<IConnectionPointContainer> points;
        ASSERT_EQ(S_OK, ctrl->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points)));
        CComPtr<IConnectionPoint> point;
        ASSERT_EQ(S_OK, points->FindConnectionPoint(DIID__IQuilletCtrlEvents, &point));
        DWORD cookie = 0;
        ASSERT_EQ(S_OK, point->Advise(&sink, &cookie));

        const std::string clip = testsupport::CachedClip(
            "com_red_3s.mp4", "-f lavfi -i color=c=red:s=160x120:r=25:d=3 -c:v libx264 -g 25 -bf 0 -pix_fmt yuv420p");
        Variant key(u"url");
        Variant url(std::u16string(clip.begin(), clip.end()).c_str());
        ASSERT_EQ(S_OK, CallByName(ctrl, u"PushParameter", {&key, &url}));
        ASSERT_EQ(S_OK, CallByName(ctrl, u"PlayVod"));
        ASSERT_TRUE(DispatchUntil([&] { return sink.Received({1, 0, u"preview success"}); }, 20000));
        EXPECT_TRUE(DispatchUntil([&] {
            const unsigned long p = screen.Pixel(100 + 160, 50 + 120);
            return ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
        })) << std::hex << screen.Pixel(100 + 160, 50 + 120);
        EXPECT_EQ(S_OK, CallByName(ctrl, u"StopPlayVod"));
        point->Unadvise(cookie);
        object->Close(OLECLOSE_NOSAVE);
        object->SetClientSite(nullptr);
        DispatchPendingMessages();
        EXPECT_FALSE(IsWindow(window)) << "deactivation destroys the control window";
    }
    CoFreeUnusedLibraries();
    DestroyWindow(parent);
    EXPECT_EQ(0u, site.References());
}

}  // namespace
