#pragma once
// How the demo's steps reach the control: each step writes a line script
// (the language of tools/quillet-host/HostScript.h) and runs quillet-host on
// it, which makes the control by its class id from the build's registry root
// and drives it by method name through IDispatch. One thread (the demo's).
#include <string>
#include <vector>

struct DemoSession {
    std::string build;     // the build folder: bin/, lib/, demo-media/
    std::string shots;     // where the screenshots go
    std::string clip;      // the sample clip
    bool display = false;  // show each run in an SDL window as well
};

// text as one quoted script word (" and \ escaped), so that any path or
// value stays one word of its line.
std::string ScriptWord(const std::string& text);

// Runs the program argv[0] (no shell) and waits for it; its exit status or -1.
int RunProgram(const std::vector<std::string>& argv);

// Registers lib/libquillet.so with regsvr into build/registry (unless
// QUILLET_REGISTRY_ROOT names another root). True on success.
bool RegisterModule(const std::string& build);

// Writes script to demo-media/NAME.qhs and runs quillet-host on it with the
// grid ("COLSxROWS") and window size ("WxH"); --display when the session
// says so (a script without `quit` then keeps the window open until the user
// closes it). True when quillet-host exited 0: every line ran and every wait
// was met.
bool RunHostScript(const DemoSession& session, const std::string& name, const std::string& script,
                   const std::string& grid, const std::string& size);
