#pragma once
// What the C API's tests share: the control registered into a registry root
// of the test's own, and the host's main loop run until a condition holds,
// waiting on the library's wakeup descriptor.
#include <gtest/gtest.h>
#include <quillet/quillet_embed.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"

namespace embedtest {

// EventAction as the host received it.
using Event = std::tuple<long, long, std::string>;

// Records a view's events (the host's callback).
struct EventLog {
    static void Record(void* user, long type, long value, const char* desc) {
        static_cast<EventLog*>(user)->events.emplace_back(type, value, desc);
    }
    bool Has(long type, const std::string& desc) const {
        for (const Event& e : events)
            if (std::get<0>(e) == type && std::get<2>(e) == desc) return true;
        return false;
    }
    std::vector<Event> events;
};

class EmbedTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Waits on the wakeup descriptor and dispatches until done() or
    // timeoutMs; returns done().
    static bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000);
    // Whether the wakeup descriptor turns readable within timeoutMs.
    static bool WakesWithin(int timeoutMs);

    testsupport::TempDir m_dir;
};

}  // namespace embedtest
