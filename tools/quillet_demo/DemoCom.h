#pragma once
// The demo's COM step: the control as a container meets it.
#include <string>

// Registers libquillet.so into the build's own registry root (build/registry,
// unless QUILLET_REGISTRY_ROOT names another) with regsvr, then runs
// quillet-host on a two-view script that plays the clip in both views
// through IDispatch and writes `<shots>/6-com-host.png`. True when every
// step and every wait of the script succeeded.
bool RunComDemo(const std::string& build, const std::string& clip, const std::string& shots);

// `quillet_demo wall`: 16 views of quillet-host in a 4 x 4 wall on a
// 1920 x 1080 screen, each playing a clip of its own (made once with the
// ffmpeg program), one screenshot `<shots>/7-wall.png` of the whole wall.
bool RunWallDemo(const std::string& build, const std::string& shots);
