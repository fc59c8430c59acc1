#pragma once
// The faults of the chaos soak: a fault proxy in front of one source and a
// random schedule of what it does to the stream. Drops close every carried
// connection at once; freezes (2-20 s) hold every byte; garbage (1-5 s)
// replaces what the server sends; a throttle (5-15 s) limits the link to
// 64 kbit/s. The lengths follow the schedule scale, like the control's own
// time-outs. Runs on the host's thread (the proxy carries the bytes on
// threads of its own).
#include <cstdint>
#include <random>

#include "TcpFaultProxy.h"

class ChaosFaults {
public:
    ChaosFaults(int serverPort, unsigned seed);
    int ProxyPort() const { return m_proxy.Port(); }
    // Ends the fault in force once its time is up; true when the source has
    // just become healthy again.
    bool EndDue(int64_t nowMs);
    // Starts a random fault; the name of what it did.
    const char* Inject(int64_t nowMs);
    bool Active() const { return m_endMs >= 0; }
    int Injected() const { return m_injected; }
    // A random healthy gap before the next fault, ms.
    int64_t NextGapMs();

private:
    int64_t ScaledMs(int lowMs, int highMs);

    testsupport::TcpFaultProxy m_proxy;
    std::mt19937 m_random;
    int64_t m_endMs = -1;  // when the fault in force ends; -1 for none
    int m_injected = 0;
};
