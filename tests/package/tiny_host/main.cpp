// A host application built against the installed package alone: one view
// plays the clip it is given on the headless desktop; it prints the events
// and exits 0 once the clip played to its end with its picture shown.
#include <cstdio>
#include <string>

#include <IViewWall.h>
#include <VirtualScreen.h>

namespace {
class Events : public HostedViewEventCallback {
public:
    void OnEventAction(int view, long eventType, long eventValue, const std::string& desc) override {
        std::printf("EventAction %d %ld %ld \"%s\"\n", view, eventType, eventValue, desc.c_str());
        (eventType == 1 ? started : eventType == 2 ? ended : others) += 1;
    }
    int started = 0, ended = 0, others = 0;
};
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tiny_host CLIP\n");
        return 2;
    }
    Events events;
    ViewWallOptions options;
    options.width = 320;
    options.height = 180;
    IViewWall* wall = IViewWall::Create(options, &events);
    if (!wall) return 1;
    std::string result, error;
    IHostedView* view = wall->View(1);
    bool ok = SUCCEEDED(view->Invoke("PushParameter", {"url", argv[1]}, &result, &error)) &&
              SUCCEEDED(view->Invoke("PlayVod", {}, &result, &error));
    ok = ok && wall->PumpUntil([&] { return events.started > 0; }, 30000);
    wall->PumpFor(500);
    const COLORREF centre = VirtualScreen::GetScreenPixel(160, 90);
    const bool red = GetRValue(centre) > 200 && GetGValue(centre) < 60 && GetBValue(centre) < 60;
    ok = ok && wall->PumpUntil([&] { return events.ended > 0; }, 30000);
    IViewWall::Destroy(wall);
    std::printf("tiny_host: %s (picture %s)\n", ok && red ? "played" : "failed", red ? "shown" : "missing");
    return ok && red ? 0 : 1;
}
