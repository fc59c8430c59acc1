#pragma once
// Carries out script commands on a wall and prints what happens on standard
// output, one line each (the host's own output, which QUILLET_LOG does not
// filter):
//   EventAction VIEW TYPE VALUE "DESC"   each event of each view
//   VIEW METHOD S_OK|S_FALSE [OUTPUT]    each call's answer and output
//   pixel X Y R G B                      each pixel asked for
//   screenshot FILE                      each screenshot written
// Failures go to standard error as "quillet-host: line N: ...".
//
// Threads: the wall's thread only (the events arrive while it pumps).
#include <map>
#include <utility>

#include "HostScript.h"
#include "IViewWall.h"

class ScriptRunner : public HostedViewEventCallback {
public:
    enum enOutcome { enContinue, enQuit, enFailed, enTimedOut };

    // The wall is attached after it is made (it needs this runner as sink).
    void Attach(IViewWall* wall) { m_wall = wall; }
    // Whether the command can run on the attached wall: its view exists,
    // its method is one of the control's with that many arguments, its point
    // lies on the screen. False with *what.
    bool Check(const ScriptCommand& command, std::string* what) const;
    // Carries out one command (checked first). enTimedOut for a wait that timed out,
    // enFailed for a bad view number, a failed call or screenshot.
    enOutcome Run(const ScriptCommand& command);

    void OnEventAction(int view, long eventType, long eventValue, const std::string& desc) override;

private:
    enOutcome Fail(const ScriptCommand& command, const std::string& what, enOutcome outcome = enFailed);
    // The mouse input of a click, double click, move, right click, drag or wheel.
    static void Inject(const ScriptCommand& command);

    IViewWall* m_wall = nullptr;  // not owned
    // Per (view, event type): events received, and events taken by waits.
    std::map<std::pair<int, long>, int> m_received;
    std::map<std::pair<int, long>, int> m_waited;
};
