#pragma once
// Carries out script commands on a wall and prints what happens on standard
// output, one line each through the diagnostics helper:
//   EventAction VIEW TYPE VALUE "DESC"   each event of each view
//   VIEW METHOD S_OK|S_FALSE [OUTPUT]    each call's answer and output
//   pixel X Y R G B                      each pixel asked for
//   screenshot FILE                      each screenshot written
// Failures go to the diagnostics as "line N: ...".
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
    // Carries out one command. enTimedOut for a wait that timed out,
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
