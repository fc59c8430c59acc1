#pragma once
// The live views behind the handles the host holds. A handle is a number
// never given out twice (not an address), so a destroyed or made-up handle
// is told apart from a live one without touching freed memory.
//
// Threads: the host's thread only.
//
// Ownership: the registry owns every live view, and every destroyed view
// whose teardown waits until none of its callbacks is running.
#include <quillet/quillet_embed.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "EmbeddedView.h"

namespace embed {

class ViewRegistry {
public:
    static ViewRegistry& Instance();

    quillet_view* Add(std::unique_ptr<EmbeddedView> view);
    // The live view of `handle`, or null with the last error set.
    EmbeddedView* Find(quillet_view* handle);
    // Invalidates the handle; the view goes now, or once its running
    // callbacks have returned (it is silenced at once).
    void Remove(quillet_view* handle);
    // After the host's thread dispatched: ends views whose teardown waited,
    // and lets X11 views follow their windows' sizes.
    void AfterDispatch();

private:
    std::map<std::uintptr_t, std::unique_ptr<EmbeddedView>> m_views;
    std::vector<std::unique_ptr<EmbeddedView>> m_ending;
    std::uintptr_t m_next = 1;
};

}  // namespace embed
