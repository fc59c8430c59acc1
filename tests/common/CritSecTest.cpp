/*
 * Two threads raise one plain counter while holding the section twice over, so a lost update or a
 * blocked re-entry would show.
 */
#include <gtest/gtest.h>

#include <thread>

#include "CritSec.h"

TEST(CritSec, IsRecursiveAndExcludesOtherThreads) {
    CritSec section;
    int counter = 0;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            AutoLock outer(section);
            AutoLock inner(section);  // re-entry on the same thread must not block
            ++counter;
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 20000);
}
