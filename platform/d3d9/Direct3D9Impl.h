#pragma once
// The object Direct3DCreate9 answers: one adapter whose HAL device is our
// software device. Checks the creation parameters the way Direct3D does and
// makes Direct3DDevice9Impl.
#include "ComObject.h"

namespace d3d9 {

class Direct3D9Impl : public ComObject<IDirect3D9> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                           D3DPRESENT_PARAMETERS* pPresentationParameters,
                                           IDirect3DDevice9** ppReturnedDeviceInterface) override;

private:
    ~Direct3D9Impl() override = default;
};

}  // namespace d3d9
