#pragma once
// A recorder simulator for one of the demo's device steps: the devsim
// program beside the demo on a free loopback port, serving the sample clip
// as channel 1 recorded from 2024-05-01 10:00:00, with the demo's account; killed
// by its PID when the object goes. One owner thread.
#include <memory>
#include <string>

#include "DemoHostRun.h"
#include "SimulatorProcess.h"

class DemoRecorder {
public:
    // log: the simulator's output file inside demo-media/.
    DemoRecorder(const DemoSession& session, const std::string& log);

    // Waits for the simulator to listen; false (logged) when it does not.
    bool Start();

    // Script lines pushing the parameters of a `devtype` view of channel 1
    // of this recorder to view 1.
    std::string LoginLines(const std::string& devtype) const;

private:
    std::unique_ptr<SimulatorProcess> m_simulator;
};
