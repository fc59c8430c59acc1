#pragma once
// A vertex buffer of a device: `Length` bytes of vertices in the format the
// creator named. Created by Direct3DDevice9Impl; read by DrawPrimitive.
#include <vector>

#include "ResourceImpl.h"

namespace d3d9 {

class Direct3DVertexBuffer9Impl : public ResourceImpl<IDirect3DVertexBuffer9> {
public:
    Direct3DVertexBuffer9Impl(std::shared_ptr<DeviceState> device, UINT length);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) override;
    HRESULT STDMETHODCALLTYPE Unlock() override;

    // For the device, under its call lock.
    const BYTE* Data() const { return m_data.data(); }
    size_t Length() const { return m_data.size(); }

private:
    ~Direct3DVertexBuffer9Impl() override = default;

    std::vector<BYTE> m_data;
    int m_lockCount = 0;
};

}  // namespace d3d9
