/*
 * Turns creation parameters into a device. CreateDevice works on a copy of the caller's struct,
 * rejects what the software device does not offer, fills in what was left open and writes the copy
 * back only once the device exists, so a failed call leaves the caller's parameters as they were.
 */
#include "Direct3D9Impl.h"

#include "Direct3DDevice9Impl.h"
#include "WindowBridge.h"

namespace d3d9 {

HRESULT Direct3D9Impl::QueryInterface(REFIID riid, void** object) { return Answer(riid, object, {IID_IDirect3D9}); }

HRESULT Direct3D9Impl::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                    D3DPRESENT_PARAMETERS* pPresentationParameters,
                                    IDirect3DDevice9** ppReturnedDeviceInterface) {
    if (!ppReturnedDeviceInterface || !pPresentationParameters) return D3DERR_INVALIDCALL;
    *ppReturnedDeviceInterface = nullptr;
    D3DPRESENT_PARAMETERS parameters = *pPresentationParameters;
    DWORD processing = BehaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                        D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one processing mode must be given. Subtracting 1 and masking clears the lowest set
    // bit, so anything left over means two or more modes.
    bool oneProcessing = processing != 0 && (processing & (processing - 1)) == 0;
    HWND window = parameters.hDeviceWindow ? parameters.hDeviceWindow : hFocusWindow;
    if (Adapter != D3DADAPTER_DEFAULT || !oneProcessing || !window) return D3DERR_INVALIDCALL;
    // A count of 0 is accepted like 1 and is reported back as 1 below.
    if (parameters.SwapEffect < D3DSWAPEFFECT_DISCARD || parameters.SwapEffect > D3DSWAPEFFECT_COPY ||
        parameters.BackBufferCount > 1)
        return D3DERR_INVALIDCALL;
    if (parameters.BackBufferFormat == D3DFMT_UNKNOWN) parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (parameters.BackBufferFormat != D3DFMT_X8R8G8B8 && parameters.BackBufferFormat != D3DFMT_A8R8G8B8)
        return D3DERR_INVALIDCALL;
    // Windowed devices only, without multisampling or a depth buffer.
    if (DeviceType != D3DDEVTYPE_HAL || !parameters.Windowed || parameters.MultiSampleType != D3DMULTISAMPLE_NONE ||
        parameters.EnableAutoDepthStencil || D3d9Hooks::Get().Fails(enD3d9FailCreateDevice))
        return D3DERR_NOTAVAILABLE;
    // Each side left at zero takes the window's client size on its own: 640 by 0 in an 800 by 600
    // client area gives 640 by 600.
    if (parameters.BackBufferWidth == 0 || parameters.BackBufferHeight == 0) {
        UINT width = 0;
        UINT height = 0;
        if (!QueryClientSize(window, &width, &height)) return D3DERR_INVALIDCALL;
        // A minimised window still gets a back buffer of one pixel.
        if (parameters.BackBufferWidth == 0) parameters.BackBufferWidth = width > 0 ? width : 1;
        if (parameters.BackBufferHeight == 0) parameters.BackBufferHeight = height > 0 ? height : 1;
    }
    parameters.BackBufferCount = 1;
    Direct3DDevice9Impl* device =
        Direct3DDevice9Impl::Create(window, (BehaviorFlags & D3DCREATE_MULTITHREADED) != 0, parameters);
    // Null means the back buffer could not be made. Otherwise the device's first reference passes
    // to the caller.
    if (!device) return D3DERR_OUTOFVIDEOMEMORY;
    *pPresentationParameters = parameters;
    *ppReturnedDeviceInterface = device;
    return D3D_OK;
}

}  // namespace d3d9

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) {
    // The top bit asks for the debug runtime, which is this one too.
    if ((SDKVersion & 0x7FFFFFFFu) != D3D_SDK_VERSION) return nullptr;
    if (d3d9::D3d9Hooks::Get().Fails(enD3d9FailDirect3DCreate9)) return nullptr;
    return new d3d9::Direct3D9Impl();
}
