#pragma once
// What a device shares with the resources it made: the call lock of a
// multithreaded device and the cooperative level. Owned jointly (shared_ptr)
// by the device and each of its resources, so a resource released after its
// device still finds it.
#include <atomic>
#include <mutex>

#include "d3d9.h"

namespace d3d9 {

class DeviceState {
public:
    explicit DeviceState(bool multithreaded);
    ~DeviceState();
    DeviceState(const DeviceState&) = delete;
    DeviceState& operator=(const DeviceState&) = delete;

    // Held for the whole of every call on the device or one of its resources,
    // when the device was created with D3DCREATE_MULTITHREADED; a no-op
    // otherwise (the caller then serialises, as Direct3D requires).
    class CallGuard {
    public:
        explicit CallGuard(DeviceState& state);

    private:
        std::unique_lock<std::recursive_mutex> m_lock;
    };

    HRESULT CooperativeLevel() const { return m_cooperativeLevel.load(); }
    void SetCooperativeLevel(HRESULT result) { m_cooperativeLevel.store(result); }

private:
    const bool m_multithreaded;
    std::recursive_mutex m_callLock;
    std::atomic<HRESULT> m_cooperativeLevel{D3D_OK};
};

}  // namespace d3d9
