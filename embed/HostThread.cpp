#include "HostThread.h"

#include <quillet/quillet_embed.h>

#include <mutex>
#include <thread>

#include <objbase.h>

#include "EmbedErrors.h"

namespace embed {

namespace {
// Guards s_hostThread; any thread may ask.
std::mutex s_lock;
std::thread::id s_hostThread;  // default: none bound
}  // namespace

int EnterHostThread(bool bind) {
    std::lock_guard<std::mutex> hold(s_lock);
    const std::thread::id self = std::this_thread::get_id();
    if (s_hostThread == self) return QUILLET_OK;
    if (s_hostThread != std::thread::id())
        return Fail(QUILLET_E_THREAD, "called from a thread other than the one that created the first view");
    if (!bind) return QUILLET_OK;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return Fail(QUILLET_E_FAILED, "this thread cannot be made a COM apartment");
    s_hostThread = self;
    return QUILLET_OK;
}

}  // namespace embed
