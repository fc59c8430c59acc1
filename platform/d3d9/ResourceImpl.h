#pragma once
// What surfaces and vertex buffers have in common: reference counting, the
// shared state of their device, and private data copied in and out under a
// GUID. Private data is guarded by the device's call lock, like every other
// resource call.
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "ComObject.h"
#include "DeviceState.h"

namespace d3d9 {

template <class Interface>
class ResourceImpl : public ComObject<Interface> {
public:
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID refguid, const void* pData, DWORD SizeOfData,
                                             DWORD Flags) override {
        DeviceState::CallGuard guard(*m_device);
        if ((!pData && SizeOfData > 0) || Flags != 0) return D3DERR_INVALIDCALL;
        const BYTE* bytes = static_cast<const BYTE*>(pData);
        std::vector<BYTE> copy(bytes, bytes + SizeOfData);
        for (auto& entry : m_privateData) {
            if (entry.first == refguid) {
                entry.second = std::move(copy);
                return D3D_OK;
            }
        }
        m_privateData.emplace_back(refguid, std::move(copy));
        return D3D_OK;
    }

    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID refguid, void* pData, DWORD* pSizeOfData) override {
        DeviceState::CallGuard guard(*m_device);
        if (!pSizeOfData) return D3DERR_INVALIDCALL;
        for (const auto& entry : m_privateData) {
            if (entry.first != refguid) continue;
            DWORD size = static_cast<DWORD>(entry.second.size());
            DWORD room = *pSizeOfData;
            *pSizeOfData = size;
            if (!pData) return D3D_OK;
            if (room < size) return D3DERR_MOREDATA;
            if (size > 0) std::memcpy(pData, entry.second.data(), size);
            return D3D_OK;
        }
        return D3DERR_NOTFOUND;
    }

    // The device that made this resource.
    DeviceState& Device() const { return *m_device; }

protected:
    explicit ResourceImpl(std::shared_ptr<DeviceState> device) : m_device(std::move(device)) {}

    HRESULT AnswerResource(REFIID riid, void** object, const IID& own) {
        return this->Answer(riid, object, {IID_IDirect3DResource9, own});
    }

private:
    std::shared_ptr<DeviceState> m_device;
    std::vector<std::pair<GUID, std::vector<BYTE>>> m_privateData;
};

}  // namespace d3d9
