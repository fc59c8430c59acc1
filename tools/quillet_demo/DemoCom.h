#pragma once
// The demo's COM step: the control as a container meets it.
#include <string>

// Registers libquillet.so into the build's own registry root (build/registry,
// unless QUILLET_REGISTRY_ROOT names another) with regsvr, then runs
// quillet-host on a two-view script that plays the clip in both views
// through IDispatch and writes `<shots>/6-com-host.png`. True when every
// step and every wait of the script succeeded.
bool RunComDemo(const std::string& build, const std::string& clip, const std::string& shots);
