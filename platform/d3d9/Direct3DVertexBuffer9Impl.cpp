/*
 * Keeps the vertices in a zero-filled byte vector and gives callers pointers straight into it.
 * Locks may overlap: Lock counts them and Unlock fails once the count is back at zero.
 */
#include "Direct3DVertexBuffer9Impl.h"

namespace d3d9 {

Direct3DVertexBuffer9Impl::Direct3DVertexBuffer9Impl(std::shared_ptr<DeviceState> device, UINT length)
    : ResourceImpl(std::move(device)), m_data(length, 0) {}

HRESULT Direct3DVertexBuffer9Impl::QueryInterface(REFIID riid, void** object) {
    return AnswerResource(riid, object, IID_IDirect3DVertexBuffer9);
}

HRESULT Direct3DVertexBuffer9Impl::Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD) {
    DeviceState::CallGuard guard(Device());
    if (!ppbData) return D3DERR_INVALIDCALL;
    // Size 0 means up to the end of the buffer. In 100 bytes, offset 60 with size 40 ends at 100
    // and passes; size 41 fails.
    size_t end = SizeToLock == 0 ? m_data.size() : static_cast<size_t>(OffsetToLock) + SizeToLock;
    if (OffsetToLock >= m_data.size() || end > m_data.size()) {
        *ppbData = nullptr;
        return D3DERR_INVALIDCALL;
    }
    *ppbData = m_data.data() + OffsetToLock;
    ++m_lockCount;
    return D3D_OK;
}

HRESULT Direct3DVertexBuffer9Impl::Unlock() {
    DeviceState::CallGuard guard(Device());
    if (m_lockCount == 0) return D3DERR_INVALIDCALL;
    --m_lockCount;
    return D3D_OK;
}

}  // namespace d3d9
