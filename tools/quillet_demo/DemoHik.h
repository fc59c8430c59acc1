#pragma once
// The demo's recorder step: a recorder simulator started and stopped by the
// demo itself, a live view and a playback of a time range from it through
// the control, with a screenshot of each.
#include <functional>
#include <string>

#include <windows.h>

class CQuilletCtrl;
class QuilletWnd;

struct DemoHikSetup {
    CQuilletCtrl* ctrl = nullptr;
    QuilletWnd* wnd = nullptr;  // the control's video window
    HWND host = nullptr;        // the window the screenshots show
    std::string buildFolder;    // holds bin/devsim
    std::string clip;           // the H.264 file the simulated recorder serves
    std::string shots;          // the screenshot folder
    // How many EventAction events of a type were fired so far.
    std::function<size_t(LONG)> eventCount;
};

// Runs the step on the host thread; true when both runs showed pictures
// ("preview success") and ended ("preview eof").
bool DemoHik(const DemoHikSetup& setup);
