// The give-up of a blocking device call and the route its late callbacks
// take: a stop returns while the call still waits, the call's result is then
// undone on its thread, every later call of the run gives up at once, and a
// revoked route lets no delivery through, waiting for one under way.
#include <atlbase.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "AbandonableCall.h"
#include "CallbackRoute.h"

namespace {

using namespace std::chrono_literals;

// Waits until done() holds, up to a few seconds.
template <typename F>
bool WaitFor(F done) {
    for (int i = 0; i < 500 && !done(); ++i)
        std::this_thread::sleep_for(10ms);
    return done();
}

TEST(AbandonableCallTest, ACallGivenUpOnIsUndoneOnItsThreadAndLaterCallsGiveUpAtOnce) {
    AbandonableCall calls;
    std::atomic<int> undone{0};
    EXPECT_TRUE(calls.Run([] {}, [&] { ++undone; })) << "a call that returns is the caller's";

    std::promise<void> answer;  // the recorder's answer, held back
    std::shared_future<void> answered = answer.get_future().share();
    std::atomic<bool> completed{false};
    auto run = std::async(std::launch::async, [&] {
        return calls.Run(
            [answered, &completed] {
                answered.wait();
                completed = true;
            },
            [&] { ++undone; });
    });
    std::this_thread::sleep_for(50ms);
    calls.Abandon();
    ASSERT_EQ(std::future_status::ready, run.wait_for(1s)) << "the wait ends at the give-up";
    EXPECT_FALSE(run.get());
    EXPECT_EQ(0, undone.load()) << "undone only once the call has returned";

    bool called = false;
    EXPECT_FALSE(calls.Run([&] { called = true; }, [] {}));
    EXPECT_FALSE(called) << "the run is ending: no later call is made";

    answer.set_value();
    EXPECT_TRUE(WaitFor([&] { return undone.load() == 1 && AtlModuleLockCount() == 0; }));
    EXPECT_TRUE(completed.load());
}

TEST(CallbackRouteTest, ARevokedRouteWaitsForTheDeliveryUnderWayAndLetsNoneThrough) {
    int target = 0;
    CallbackRoute<int> route(&target);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> delivering{false};
    auto delivery = std::async(std::launch::async, [&] {
        route.Deliver([&](int& t) {
            delivering = true;
            released.wait();
            ++t;
        });
    });
    ASSERT_TRUE(WaitFor([&] { return delivering.load(); }));
    auto revoked = std::async(std::launch::async, [&] { route.Revoke(); });
    EXPECT_EQ(std::future_status::timeout, revoked.wait_for(50ms)) << "the delivery under way still uses the target";
    release.set_value();
    revoked.get();
    delivery.get();
    EXPECT_EQ(1, target);
    route.Deliver([](int& t) { ++t; });
    EXPECT_EQ(1, target) << "nothing reaches the target after the revocation";
}

}  // namespace
