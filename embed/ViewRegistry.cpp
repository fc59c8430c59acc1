#include "ViewRegistry.h"

#include "EmbedErrors.h"

namespace embed {

ViewRegistry& ViewRegistry::Instance() {
    static ViewRegistry registry;
    return registry;
}

quillet_view* ViewRegistry::Add(std::unique_ptr<EmbeddedView> view) {
    const std::uintptr_t handle = m_next++;
    m_views[handle] = std::move(view);
    return reinterpret_cast<quillet_view*>(handle);
}

EmbeddedView* ViewRegistry::Find(quillet_view* handle) {
    const auto number = reinterpret_cast<std::uintptr_t>(handle);
    if (!handle) {
        Fail(QUILLET_E_NO_VIEW, "view is NULL");
        return nullptr;
    }
    const auto found = m_views.find(number);
    if (found != m_views.end()) return found->second.get();
    Fail(QUILLET_E_NO_VIEW, number < m_next ? "view was destroyed" : "not a view of this library");
    return nullptr;
}

void ViewRegistry::Remove(quillet_view* handle) {
    const auto found = m_views.find(reinterpret_cast<std::uintptr_t>(handle));
    if (found == m_views.end()) return;
    std::unique_ptr<EmbeddedView> view = std::move(found->second);
    m_views.erase(found);
    view->Silence();
    if (!view->InCallback()) return;  // ends here
    view->Wake();
    m_ending.push_back(std::move(view));
}

void ViewRegistry::AfterDispatch() {
    for (auto it = m_ending.begin(); it != m_ending.end();)
        it = (*it)->InCallback() ? it + 1 : m_ending.erase(it);
    for (auto& [handle, view] : m_views)
        if (!view->Offscreen()) view->FollowParent();
}

}  // namespace embed
