#pragma once
// Process-wide state behind the test controls of d3d9_testhooks.h, read by
// the device code. Atomics, plus one mutex for the busy-surface wait and the
// list of live devices.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "d3d9_testhooks.h"

namespace d3d9 {

class DeviceState;

class D3d9Hooks {
public:
    static D3d9Hooks& Get();

    bool Fails(enD3d9Failure what) const { return m_fail[what].load(); }
    UINT PitchAlignment() const { return m_pitchAlignment.load(); }

    bool SurfacesBusy() const { return m_surfacesBusy.load(); }
    // Blocks until the surfaces are no longer forced busy.
    void WaitWhileSurfacesBusy();

    void RegisterDevice(DeviceState* device);
    void UnregisterDevice(DeviceState* device);

    void ObjectCreated() { ++m_liveObjects; }
    void ObjectFreed() { --m_liveObjects; }
    // Counts the present and tells the observer, if any.
    void Presented(HWND window);

private:
    friend void ::D3d9Test_SetFailure(enD3d9Failure, bool);
    friend void ::D3d9Test_SetCooperativeLevel(HRESULT);
    friend void ::D3d9Test_SetSurfacesBusy(bool);
    friend void ::D3d9Test_SetSurfacePitchAlignment(UINT);
    friend long ::D3d9Test_LiveObjects();
    friend long ::D3d9Test_PresentCount();
    friend void ::D3d9Test_SetPresentObserver(D3d9PresentObserver, void*);
    friend void ::D3d9Test_ResetHooks();

    void SetSurfacesBusy(bool busy);

    std::atomic<bool> m_fail[enD3d9FailCount] = {};
    std::atomic<UINT> m_pitchAlignment{1};
    std::atomic<bool> m_surfacesBusy{false};
    std::atomic<long> m_liveObjects{0};
    std::atomic<long> m_presents{0};

    std::mutex m_observerLock;  // guards m_observer and m_observerContext
    D3d9PresentObserver m_observer = nullptr;
    void* m_observerContext = nullptr;

    std::mutex m_lock;  // guards m_devices and the busy wait
    std::condition_variable m_busyCleared;
    std::vector<DeviceState*> m_devices;
};

}  // namespace d3d9
