#pragma once
// Test controls of our Direct3D 9 layer: they make it behave like a device on
// a real machine that fails, loses its device, keeps surfaces busy or pads its
// rows, so that the recovery paths of a renderer can be tested. Every hook is
// process-wide and thread-safe; D3d9Test_ResetHooks restores the defaults.
#include <cstdint>
#include <vector>

#include "d3d9.h"

#define D3D9_TEST_API extern "C" __attribute__((visibility("default")))

enum enD3d9Failure {
    enD3d9FailDirect3DCreate9 = 0,  // Direct3DCreate9 answers null
    enD3d9FailCreateDevice,         // CreateDevice answers D3DERR_NOTAVAILABLE
    enD3d9FailCreateSurface,        // CreateOffscreenPlainSurface answers D3DERR_OUTOFVIDEOMEMORY
    enD3d9FailCreateVertexBuffer,   // CreateVertexBuffer answers D3DERR_OUTOFVIDEOMEMORY
    enD3d9FailCount
};

// While `fail` is true, the named creation fails.
D3D9_TEST_API void D3d9Test_SetFailure(enD3d9Failure what, bool fail);

// Every device alive now answers `result` from TestCooperativeLevel (and
// Present answers D3DERR_DEVICELOST while it is not D3D_OK); devices
// created later answer D3D_OK, like a device re-created after a loss.
D3D9_TEST_API void D3d9Test_SetCooperativeLevel(HRESULT result);

// While true, every off-screen surface counts as still in use by the device:
// LockRect with D3DLOCK_DONOTWAIT answers D3DERR_WASSTILLDRAWING, and LockRect
// without it waits until the hook is cleared.
D3D9_TEST_API void D3d9Test_SetSurfacesBusy(bool busy);

// Off-screen surfaces created from now on have rows padded to a multiple of
// `alignment` bytes (a power of two; 1, the default, means Pitch = width).
D3D9_TEST_API void D3d9Test_SetSurfacePitchAlignment(UINT alignment);

// Copies the device's back buffer (rows of 0xAARRGGBB pixels, top to bottom).
// Answers 0, or -1 when `device` is not one of ours.
D3D9_TEST_API int D3d9Test_ReadBackBuffer(IDirect3DDevice9* device, std::vector<uint32_t>* pixels, UINT* width,
                                          UINT* height);

// Number of objects of this layer not yet freed (Direct3D objects, devices,
// surfaces, vertex buffers): a renderer that releases everything brings it
// back to where it was.
D3D9_TEST_API long D3d9Test_LiveObjects();

// Number of Present calls that reached a window since the process started.
D3D9_TEST_API long D3d9Test_PresentCount();

// Calls observer(window, context) after each Present that reached `window`,
// on the presenting thread; null stops the calls. The observer must be quick
// and must not call back into this layer.
typedef void (*D3d9PresentObserver)(HWND window, void* context);
D3D9_TEST_API void D3d9Test_SetPresentObserver(D3d9PresentObserver observer, void* context);

D3D9_TEST_API void D3d9Test_ResetHooks();
