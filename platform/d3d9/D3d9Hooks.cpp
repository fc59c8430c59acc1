/*
 * Keeps the switches that test functions write and device code reads, in one object for the
 * process. Live devices are listed under m_lock so that a forced cooperative level reaches them
 * all, and waits for busy surfaces use the same lock.
 */
#include "D3d9Hooks.h"

#include <algorithm>

#include "DeviceState.h"

namespace d3d9 {

D3d9Hooks& D3d9Hooks::Get() {
    static D3d9Hooks hooks;
    return hooks;
}

void D3d9Hooks::WaitWhileSurfacesBusy() {
    std::unique_lock<std::mutex> lock(m_lock);
    m_busyCleared.wait(lock, [this] { return !m_surfacesBusy.load(); });
}

void D3d9Hooks::SetSurfacesBusy(bool busy) {
    {
        // Stored under the lock so the change cannot fall between a waiter's check and its sleep,
        // which would lose the wake-up.
        std::lock_guard<std::mutex> lock(m_lock);
        m_surfacesBusy.store(busy);
    }
    if (!busy) m_busyCleared.notify_all();
}

void D3d9Hooks::RegisterDevice(DeviceState* device) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_devices.push_back(device);
}

void D3d9Hooks::UnregisterDevice(DeviceState* device) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_devices.erase(std::remove(m_devices.begin(), m_devices.end(), device), m_devices.end());
}

void D3d9Hooks::Presented(HWND window) {
    ++m_presents;
    // Held during the callback, so replacing the observer waits for a running call. The mutex is
    // not recursive: an observer must not set the observer itself.
    std::lock_guard<std::mutex> lock(m_observerLock);
    if (m_observer) m_observer(window, m_observerContext);
}

}  // namespace d3d9

using d3d9::D3d9Hooks;

void D3d9Test_SetFailure(enD3d9Failure what, bool fail) {
    if (what >= 0 && what < enD3d9FailCount) D3d9Hooks::Get().m_fail[what].store(fail);
}

void D3d9Test_SetCooperativeLevel(HRESULT result) {
    D3d9Hooks& hooks = D3d9Hooks::Get();
    std::lock_guard<std::mutex> lock(hooks.m_lock);
    for (d3d9::DeviceState* device : hooks.m_devices)
        device->SetCooperativeLevel(result);
}

void D3d9Test_SetSurfacesBusy(bool busy) { D3d9Hooks::Get().SetSurfacesBusy(busy); }

void D3d9Test_SetSurfacePitchAlignment(UINT alignment) {
    // A power of two has a single bit: 16 & 15 is 0, but 24 & 23 is 16. Other values fall back to
    // 1.
    bool powerOfTwo = alignment != 0 && (alignment & (alignment - 1)) == 0;
    D3d9Hooks::Get().m_pitchAlignment.store(powerOfTwo ? alignment : 1);
}

long D3d9Test_LiveObjects() { return D3d9Hooks::Get().m_liveObjects.load(); }

long D3d9Test_PresentCount() { return D3d9Hooks::Get().m_presents.load(); }

void D3d9Test_SetPresentObserver(D3d9PresentObserver observer, void* context) {
    D3d9Hooks& hooks = D3d9Hooks::Get();
    std::lock_guard<std::mutex> lock(hooks.m_observerLock);
    hooks.m_observer = observer;
    hooks.m_observerContext = context;
}

// The live object and present counters keep their values.
void D3d9Test_ResetHooks() {
    for (int i = 0; i < enD3d9FailCount; ++i)
        D3d9Test_SetFailure(static_cast<enD3d9Failure>(i), false);
    D3d9Test_SetCooperativeLevel(D3D_OK);
    D3d9Test_SetSurfacesBusy(false);
    D3d9Test_SetSurfacePitchAlignment(1);
    D3d9Test_SetPresentObserver(nullptr, nullptr);
}
