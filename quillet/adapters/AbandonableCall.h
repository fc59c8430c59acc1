#pragma once
// A blocking device call (a login to a recorder) that the thread waiting for
// it can give up on: a stop must not wait for a recorder that never answers.
//
// Run starts the call on a thread of its own and waits; Abandon (any thread)
// ends the wait at once. A call given up on still finishes on its thread,
// which then runs the call's undo (logging out a login it got) instead of
// handing the result over. That thread owns nothing of the caller: the call
// and the undo must capture by value only what outlives the caller (the SDK,
// copies of the parameters, shared results). It holds a module lock while it
// runs, so the library is not unloaded under it, and the process's exit
// waits for it (10 s at most) before the device SDKs are torn down.
//
// One call per object; Abandon before Run makes Run return at once.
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
    // Any thread: ends a Run's wait, or the next Run before it starts.
    void Abandon();

private:
    struct Shared {
        std::mutex lock;  // guards the flags below
        std::condition_variable changed;
        bool done = false;       // call has returned
        bool abandoned = false;  // the waiter gave up
        bool undone = false;     // call returned after the waiter gave up: its thread undoes it
    };
    // Shared with the call's thread, which may outlive this object.
    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
};
