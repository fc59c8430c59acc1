#pragma once
// Ends the wait for a worker thread: joins it, or detaches it when the call
// comes from that thread itself (a user stopping from inside its callback),
// which then finishes on its own. Nothing when there is no thread.
#include <thread>

namespace devicewire {

inline void JoinOrDetach(std::thread& thread) {
    if (!thread.joinable()) return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach();
    else
        thread.join();
}

}  // namespace devicewire
