#include "EmbedFixture.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>

namespace embedtest {

void EmbedTest::SetUp() {
    setenv("QUILLET_REGISTRY_ROOT", m_dir.File("registry").c_str(), 1);
    testsupport::ChildProcess regsvr({QUILLET_BINARY_DIR "/bin/regsvr", "/s", QUILLET_BINARY_DIR "/lib/libquillet.so"});
    ASSERT_EQ(0, regsvr.Wait());
}

void EmbedTest::TearDown() { unsetenv("QUILLET_REGISTRY_ROOT"); }

bool EmbedTest::WakesWithin(int timeoutMs) {
    pollfd wakeup{quillet_wakeup_fd(), POLLIN, 0};
    return poll(&wakeup, 1, timeoutMs) == 1;
}

bool EmbedTest::RunUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    quillet_dispatch();
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        WakesWithin(static_cast<int>(left));
        quillet_dispatch();
    }
    return true;
}

}  // namespace embedtest
