/*
 * Enrols each device state with the hooks for its lifetime and takes the call lock only for a
 * multithreaded device.
 */
#include "DeviceState.h"

#include "D3d9Hooks.h"

namespace d3d9 {

DeviceState::DeviceState(bool multithreaded) : m_multithreaded(multithreaded) { D3d9Hooks::Get().RegisterDevice(this); }

DeviceState::~DeviceState() { D3d9Hooks::Get().UnregisterDevice(this); }

DeviceState::CallGuard::CallGuard(DeviceState& state) : m_lock(state.m_callLock, std::defer_lock) {
    if (state.m_multithreaded) m_lock.lock();
}

}  // namespace d3d9
