// A D3DCREATE_MULTITHREADED device used from two threads at once, as the
// renderer does: pictures are uploaded and drawn on the decoder's thread while
// the window thread rebuilds overlay buffers and redraws. Meant for the
// ThreadSanitizer build.
#include <thread>

#include "D3d9Fixture.h"

using namespace d3d9test;

namespace {

class ThreadTest : public D3d9Fixture {
protected:
    // One presentation as the renderer makes it: upload, clear, stretch, an
    // overlay line from a freshly built buffer, end of scene.
    void DrawFrame(IDirect3DSurface9* surface, int round) {
        D3DLOCKED_RECT locked;
        if (surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT) == D3D_OK) {
            PaintColumns(locked, 18, 0, 32, 16 + round % 200, 128, 128);
            surface->UnlockRect();
        }
        IDirect3DVertexBuffer9* buffer = nullptr;
        ASSERT_EQ(
            m_device->CreateVertexBuffer(40, 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_DEFAULT, &buffer, nullptr),
            D3D_OK);
        float* vertices = nullptr;
        ASSERT_EQ(buffer->Lock(0, 0, reinterpret_cast<void**>(&vertices), 0), D3D_OK);
        float line[10] = {0, float(round % 36), 0.5f, 1, 0, 63, float(round % 36), 0.5f, 1, 0};
        std::memcpy(vertices, line, sizeof(line));
        reinterpret_cast<DWORD*>(vertices)[4] = reinterpret_cast<DWORD*>(vertices)[9] = 0xFFFF0000;
        buffer->Unlock();
        unsigned int count = 2;
        buffer->SetPrivateData(GUID_NULL, &count, sizeof(count), 0);

        IDirect3DSurface9* backBuffer = nullptr;
        m_device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        m_device->BeginScene();
        m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
        m_device->StretchRect(surface, nullptr, backBuffer, nullptr, D3DTEXF_LINEAR);
        m_device->SetStreamSource(0, buffer, 0, 20);
        m_device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        m_device->DrawPrimitive(D3DPT_LINESTRIP, 0, 1);
        m_device->EndScene();
        m_device->SetStreamSource(0, nullptr, 0, 0);
        backBuffer->Release();
        buffer->Release();
        BackBuffer();
    }
};

TEST_F(ThreadTest, TwoThreadsShareAMultithreadedDevice) {
    MakeDevice(64, 36);
    IDirect3DSurface9* surface = MakeYv12(32, 18);
    std::thread decoder([&] {
        for (int i = 0; i < 200; ++i)
            DrawFrame(surface, i);
    });
    for (int i = 0; i < 200; ++i)
        DrawFrame(surface, i);
    decoder.join();
    surface->Release();
}

}  // namespace
