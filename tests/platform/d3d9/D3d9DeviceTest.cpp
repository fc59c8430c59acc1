// Creation of the Direct3D object and the device, the creation-failure and
// device-loss hooks, reference counting and private data on resources.
#include "D3d9Fixture.h"

using namespace d3d9test;

namespace {

// Follows Direct3D objects from creation to their last Release: the factory call, the parameters
// CreateDevice fills in or refuses, simulated failures and device loss, and the lifetime of
// resources and their private data. The first test stands outside the fixture and therefore resets
// the hooks itself. The others take their window and Direct3D object from D3d9Fixture, whose
// TearDown compares the count of live objects, so each reference a test gains has to be released.
// A test that releases m_device itself sets it to null, or TearDown would release it again.
TEST(Direct3DCreate9Test, AnswersOnlyForTheSdkVersionAndWhenNotFailed) {
    D3d9Test_ResetHooks();
    // D3D_SDK_VERSION is 32, so 31 is a near miss that has to be refused.
    EXPECT_EQ(Direct3DCreate9(31), nullptr);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    // Release returns the references left; 0 shows that creation handed out just one.
    EXPECT_EQ(d3d->Release(), 0u);

    D3d9Test_SetFailure(enD3d9FailDirect3DCreate9, true);
    EXPECT_EQ(Direct3DCreate9(D3D_SDK_VERSION), nullptr);
    // The failure stays in force until it is reset, so creation works again only after this call.
    D3d9Test_ResetHooks();
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    d3d->Release();
}

class CreateDeviceTest : public D3d9Fixture {};

TEST_F(CreateDeviceTest, FillsInTheFormatAndCountItUses) {
    // The helper leaves the format unknown and the count 0; CreateDevice has to write the values
    // it chose back into the same structure.
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(64, 48);
    ASSERT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_focus, kBehaviour, &parameters, &m_device),
              D3D_OK);
    EXPECT_EQ(parameters.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(parameters.BackBufferCount, 1u);
    UINT width = 0;
    UINT height = 0;
    std::vector<uint32_t> pixels = BackBuffer(&width, &height);
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    ASSERT_EQ(pixels.size(), 64u * 48u);
    // A back buffer nobody has drawn on reads as opaque black.
    EXPECT_EQ(pixels[0], 0xFF000000u);
}

TEST_F(CreateDeviceTest, RefusesWhatItCannotDo) {
    // Each row differs from a valid request in one respect, applied either by an argument or by
    // change, so the result can be put down to that alone.
    struct Case {
        const char* what;
        UINT adapter;
        D3DDEVTYPE type;
        HWND window;
        DWORD behaviour;
        void (*change)(D3DPRESENT_PARAMETERS&);
        HRESULT expected;
    };
    auto same = [](D3DPRESENT_PARAMETERS&) {};
    // A destroyed window leaves a handle that is not null but no longer names a window, a
    // different case from passing nullptr. Its class was registered by the fixture's SetUp.
    HWND gone =
        CreateWindowExW(0, u"QuilletD3d9FocusWindow", u"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    DestroyWindow(gone);
    const Case cases[] = {
        {"second adapter", 1, D3DDEVTYPE_HAL, m_focus, kBehaviour, same, D3DERR_INVALIDCALL},
        {"no vertex processing", 0, D3DDEVTYPE_HAL, m_focus, D3DCREATE_MULTITHREADED, same, D3DERR_INVALIDCALL},
        {"two kinds of vertex processing", 0, D3DDEVTYPE_HAL, m_focus,
         D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING, same, D3DERR_INVALIDCALL},
        {"no window", 0, D3DDEVTYPE_HAL, nullptr, kBehaviour, same, D3DERR_INVALIDCALL},
        {"a window that is gone", 0, D3DDEVTYPE_HAL, gone, kBehaviour, same, D3DERR_INVALIDCALL},
        {"reference device", 0, D3DDEVTYPE_REF, m_focus, kBehaviour, same, D3DERR_NOTAVAILABLE},
        {"full screen", 0, D3DDEVTYPE_HAL, m_focus, kBehaviour, [](D3DPRESENT_PARAMETERS& p) { p.Windowed = FALSE; },
         D3DERR_NOTAVAILABLE},
        {"depth buffer", 0, D3DDEVTYPE_HAL, m_focus, kBehaviour,
         [](D3DPRESENT_PARAMETERS& p) { p.EnableAutoDepthStencil = TRUE; }, D3DERR_NOTAVAILABLE},
        {"YV12 back buffer", 0, D3DDEVTYPE_HAL, m_focus, kBehaviour,
         [](D3DPRESENT_PARAMETERS& p) { p.BackBufferFormat = D3DFMT_YV12; }, D3DERR_INVALIDCALL},
        {"no swap effect", 0, D3DDEVTYPE_HAL, m_focus, kBehaviour,
         [](D3DPRESENT_PARAMETERS& p) { p.SwapEffect = static_cast<D3DSWAPEFFECT>(0); }, D3DERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS parameters = WindowedParameters(32, 32);
        c.change(parameters);
        // Starting from a value that is not null proves that a refused call writes null to the
        // output.
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(1);
        EXPECT_EQ(m_d3d->CreateDevice(c.adapter, c.type, c.window, c.behaviour, &parameters, &device), c.expected)
            << c.what;
        EXPECT_EQ(device, nullptr) << c.what;
    }
}

TEST_F(CreateDeviceTest, FailureHookRefusesUntilCleared) {
    D3d9Test_SetFailure(enD3d9FailCreateDevice, true);
    D3DPRESENT_PARAMETERS parameters = WindowedParameters(32, 32);
    EXPECT_EQ(m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_focus, kBehaviour, &parameters, &m_device),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(m_device, nullptr);
    // Clearing this single hook is enough; MakeDevice then asserts that creation succeeds.
    D3d9Test_SetFailure(enD3d9FailCreateDevice, false);
    MakeDevice(32, 32);
}

TEST_F(CreateDeviceTest, CooperativeLevelHookLosesOnlyTheDevicesAliveNow) {
    MakeDevice(16, 16);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);

    // The hook marks the device that exists now; the one made at the end reports D3D_OK although
    // the hook is not reset in between.
    D3d9Test_SetCooperativeLevel(D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    D3d9Test_SetCooperativeLevel(D3DERR_DEVICENOTRESET);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
    // Present answers D3DERR_DEVICELOST in both states, so only TestCooperativeLevel tells a
    // caller that the device could be reset.
    EXPECT_EQ(m_device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);

    // The renderer's recovery: release the lost device, make a new one.
    m_device->Release();
    // MakeDevice overwrites the pointer without releasing it, so the old device has to be let go
    // first.
    m_device = nullptr;
    MakeDevice(16, 16);
    EXPECT_EQ(m_device->TestCooperativeLevel(), D3D_OK);
}

TEST_F(CreateDeviceTest, ResourcesOutliveTheirDevice) {
    MakeDevice(16, 16);
    IDirect3DSurface9* surface = MakeYv12(8, 8);
    IDirect3DVertexBuffer9* buffer = nullptr;
    // 40 bytes hold two vertices of 20: four floats for the position and one DWORD for the colour.
    ASSERT_EQ(m_device->CreateVertexBuffer(40, 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    // Binding may make the device hold the buffer; the buffer's final Release returning 0 shows
    // that no such hold outlives the device.
    ASSERT_EQ(m_device->SetStreamSource(0, buffer, 0, 20), D3D_OK);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);

    // The count reaches 0 with three resources still alive, so they do not count as references to
    // the device.
    EXPECT_EQ(m_device->Release(), 0u);
    m_device = nullptr;
    D3DLOCKED_RECT locked;
    // The surface's memory has to stay usable once the device is gone.
    EXPECT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT), D3D_OK);
    EXPECT_EQ(surface->UnlockRect(), D3D_OK);
    EXPECT_EQ(surface->Release(), 0u);
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(backBuffer->Release(), 0u);
}

TEST_F(CreateDeviceTest, QueryInterfaceAnswersItsOwnInterfaces) {
    MakeDevice(16, 16);
    IDirect3DSurface9* surface = MakeYv12(8, 8);
    void* answer = nullptr;
    EXPECT_EQ(surface->QueryInterface(IID_IDirect3DResource9, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<IDirect3DResource9*>(surface));
    // A successful QueryInterface adds a reference; without this Release the count at the end
    // would be 1.
    surface->Release();
    EXPECT_EQ(surface->QueryInterface(IID_IDirect3DDevice9, &answer), E_NOINTERFACE);
    // The output held the surface from the first query, so null here was written by the refused
    // one.
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(m_device->QueryInterface(IID_IDirect3DDevice9, &answer), S_OK);
    static_cast<IDirect3DDevice9*>(answer)->Release();
    EXPECT_EQ(surface->Release(), 0u);
}

class PrivateDataTest : public D3d9Fixture {};

TEST_F(PrivateDataTest, RoundTripsUnderItsGuid) {
    MakeDevice(16, 16);
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(m_device->CreateVertexBuffer(60, 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &buffer, nullptr),
              D3D_OK);
    // A second GUID on the same buffer shows that entries are kept apart: replacing one must leave
    // the 7 stored under the other.
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    unsigned int count = 3;
    ASSERT_EQ(buffer->SetPrivateData(GUID_NULL, &count, sizeof(count), 0), D3D_OK);
    unsigned int seven = 7;
    ASSERT_EQ(buffer->SetPrivateData(other, &seven, sizeof(seven), 0), D3D_OK);

    unsigned int read = 0;
    DWORD size = sizeof(read);
    EXPECT_EQ(buffer->GetPrivateData(GUID_NULL, &read, &size), D3D_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(size, 4u);

    count = 5;  // setting again replaces the copy
    ASSERT_EQ(buffer->SetPrivateData(GUID_NULL, &count, sizeof(count), 0), D3D_OK);
    count = 99;  // the stored data is a copy
    EXPECT_EQ(buffer->GetPrivateData(GUID_NULL, &read, &size), D3D_OK);
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(buffer->GetPrivateData(other, &read, &size), D3D_OK);
    EXPECT_EQ(read, 7u);

    // With no destination the call only reports the size of the stored data.
    size = 0;
    EXPECT_EQ(buffer->GetPrivateData(GUID_NULL, nullptr, &size), D3D_OK);
    EXPECT_EQ(size, 4u);
    // Two bytes are too few for four, so the call fails but still writes back the size needed.
    size = 2;
    EXPECT_EQ(buffer->GetPrivateData(GUID_NULL, &read, &size), D3DERR_MOREDATA);
    EXPECT_EQ(size, 4u);
    const GUID unknown = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
    EXPECT_EQ(buffer->GetPrivateData(unknown, &read, &size), D3DERR_NOTFOUND);
    // The size is required even when a destination is given.
    EXPECT_EQ(buffer->GetPrivateData(GUID_NULL, &read, nullptr), D3DERR_INVALIDCALL);
    buffer->Release();
}

}  // namespace
