#pragma once
// The one thread the library serves: the host's main-loop thread, bound by
// the first view's creation (or the first request for the wakeup
// descriptor, or the first dispatch), made a COM apartment then and kept for the process's life.
// Every window, message and control the library makes belongs to it.

namespace embed {

// 0 when the calling thread is the host's thread, binding (and making it an
// apartment) when none is bound yet and `bind` is true; QUILLET_E_THREAD,
// or QUILLET_E_FAILED when the apartment cannot be made, with the last
// error set.
int EnterHostThread(bool bind);

}  // namespace embed
