#pragma once
// The user pointer a device SDK's stream calls back with, in place of the
// adapter itself: a stream opened by a call the adapter gave up on (see
// AbandonableCall) starts delivering when that call completes, which may be
// after the run ended or the adapter is gone. Its callbacks reach the adapter
// only through the route, and the adapter revokes the route before it lets go
// of what they use.
//
// Ownership and threads: shared (std::shared_ptr) by the adapter, for the
// stream's life, and by the opening call's thread, until that thread has
// stopped a stream given up on (no callback runs after that). Deliver runs on
// the SDK's threads, Revoke on the adapter's stop or seek. m_lock guards
// m_target: deliveries hold it shared while they call into the adapter, the
// revocation exclusively, so it waits for the deliveries under way.
#include <mutex>
#include <shared_mutex>

template <typename Target>
class CallbackRoute {
public:
    explicit CallbackRoute(Target* target) : m_target(target) {}
    CallbackRoute(const CallbackRoute&) = delete;
    CallbackRoute& operator=(const CallbackRoute&) = delete;

    // SDK thread: deliver(target) unless the route was revoked.
    template <typename F>
    void Deliver(F&& deliver) {
        std::shared_lock<std::shared_mutex> lock(m_lock);
        if (m_target) deliver(*m_target);
    }
    // Returns once the deliveries under way have; none reaches the target
    // after. The adapter first ends whatever a delivery may wait for (its
    // stream client's pushes).
    void Revoke() {
        std::lock_guard<std::shared_mutex> lock(m_lock);
        m_target = nullptr;
    }

private:
    std::shared_mutex m_lock;
    Target* m_target;
};
