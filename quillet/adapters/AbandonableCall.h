#pragma once
// Blocking device calls (a login to a recorder, the opening of its stream)
// that the thread waiting for them can give up on: a stop must not wait for
// a recorder that never answers.
//
// Run starts a call on a thread of its own and waits; Abandon (any thread)
// ends the wait at once. A call given up on still finishes on its thread,
// which then runs the call's undo (logging out a login it got, stopping a
// stream it opened) instead of handing the result over. That thread owns
// nothing of the caller: the call and the undo must capture by value only
// what outlives the caller (the SDK, copies of the parameters, shared
// results); both are released together, after the undo. It holds a module
// lock while it runs, so the library is not unloaded under it, and the
// process's exit waits for it (10 s at most) before the device SDKs are torn
// down.
//
// One run's calls, one at a time on the caller's thread. Abandon gives up the
// call under way and every later one (the run is ending): a Run after it
// returns false at once.
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class AbandonableCall {
public:
    AbandonableCall() = default;
    AbandonableCall(const AbandonableCall&) = delete;
    AbandonableCall& operator=(const AbandonableCall&) = delete;

    // The caller's thread: true when call returned and its result is the
    // caller's; false when abandoned first (undo then runs after call).
    bool Run(std::function<void()> call, std::function<void()> undo);
    // Any thread: ends a Run's wait, and every later Run before it starts.
    void Abandon();

private:
    struct Shared {
        std::mutex lock;  // guards the flags below
        std::condition_variable changed;
        bool done = false;       // call has returned
        bool abandoned = false;  // the waiter gave up
        bool undone = false;     // call returned after the waiter gave up: its thread undoes it
    };
    std::mutex m_lock;  // guards the two below; taken before a Shared's lock
    bool m_abandoned = false;
    // The call under way, shared with its thread, which may outlive this
    // object; null between calls.
    std::shared_ptr<Shared> m_current;
};
