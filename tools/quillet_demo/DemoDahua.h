#pragma once
// The demo's Dahua step: live view and a recorded playback from a recorder
// simulator that the step starts itself (tools/devsim beside the demo, on a
// free loopback port, serving `clip`) and stops by its PID afterwards.
#include <functional>
#include <string>

class CQuilletCtrl;
class QuilletWnd;

// Runs both views through the control (whose events the caller prints),
// handing screenshot the file name for each view. True when both showed
// pictures and ended.
bool RunDahuaDemo(CQuilletCtrl& ctrl, QuilletWnd& wnd, const std::string& clip, const std::string& buildFolder,
                  const std::function<void(const char*)>& screenshot);
