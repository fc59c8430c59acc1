#pragma once
// Carries out script commands on a wall and prints what happens on standard
// output (one line each, through the diagnostics helper): each view's EventAction as `EventAction VIEW TYPE VALUE
// "DESC"`, a method's output as `Result VIEW METHOD VALUE`, each screenshot written as `screenshot FILE`. Failures go
// to the diagnostics as "line N: ...".
//
// Threads: the wall's thread only (the events arrive while it pumps).
#include <map>
#include <utility>

#include "HostScript.h"
#include "IViewWall.h"

class ScriptRunner : public HostedViewEventCallback {
public:
    enum enOutcome { enContinue, enQuit, enFailed };

    // The wall is attached after it is made (it needs this runner as sink).
    void Attach(IViewWall* wall) { m_wall = wall; }
    // Carries out one command. enFailed for a timed-out wait, a bad view
    // number, a failed call or screenshot.
    enOutcome Run(const ScriptCommand& command);

    void OnEventAction(int view, long eventType, long eventValue, const std::string& desc) override;

private:
    enOutcome Fail(const ScriptCommand& command, const std::string& what);

    IViewWall* m_wall = nullptr;  // not owned
    // Per (view, event type): events received, and events taken by waits.
    std::map<std::pair<int, long>, int> m_received;
    std::map<std::pair<int, long>, int> m_waited;
};
