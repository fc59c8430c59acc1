#include "Direct3DDevice9Impl.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libswscale/swscale.h>
}

#include "LineRasterizer.h"

namespace d3d9 {

namespace {

// DrawPrimitive refuses a format with bits outside this mask, since they would change the vertex
// layout it reads.
constexpr DWORD kSupportedFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr UINT kPositionBytes = 16;  // x, y, z, rhw
constexpr D3DCOLOR kDefaultDiffuse = 0xFFFFFFFF;

// Right and bottom are exclusive, so they equal the width and height.
RECT WholeRect(const Direct3DSurface9Impl& surface) {
    return {0, 0, static_cast<LONG>(surface.Width()), static_cast<LONG>(surface.Height())};
}

// The part `rect` of a surface as libswscale reads or writes it.
ImageView ViewOf(const Direct3DSurface9Impl& surface, const RECT& rect) {
    ImageView view;
    view.width = rect.right - rect.left;
    view.height = rect.bottom - rect.top;
    BYTE* bits = surface.Bits();
    size_t pitch = static_cast<size_t>(surface.Pitch());
    if (surface.Format() == D3DFMT_YV12) {
        // Memory order Y, V, U; libswscale's 4:2:0 order is Y, U, V.
        size_t chromaPitch = pitch / 2;
        // Chroma planes have half the pitch and half the rows. With pitch 640 and height 480 each
        // takes 320 * 240 = 76800 bytes, so V starts at 307200 and U at 384000.
        size_t chromaBytes = chromaPitch * (surface.Height() / 2);
        BYTE* v = bits + pitch * surface.Height();
        BYTE* u = v + chromaBytes;
        // One chroma sample covers 2 by 2 pixels, so odd origins round down: left 5, top 3 starts
        // at column 2, row 1.
        size_t chromaOffset = (rect.top / 2) * chromaPitch + rect.left / 2;
        view.format = AV_PIX_FMT_YUV420P;
        view.planes[0] = bits + rect.top * pitch + rect.left;
        view.planes[1] = u + chromaOffset;
        view.planes[2] = v + chromaOffset;
        view.strides[0] = static_cast<int>(pitch);
        view.strides[1] = view.strides[2] = static_cast<int>(chromaPitch);
    } else {
        // 0xAARRGGBB pixels are B, G, R, A in memory; X8 ignores the alpha byte.
        view.format = surface.Format() == D3DFMT_A8R8G8B8 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR0;
        view.planes[0] = bits + rect.top * pitch + rect.left * 4;
        view.strides[0] = static_cast<int>(pitch);
    }
    return view;
}

}  // namespace

// The back buffer is made before the device, so the rest of the class can rely on m_backBuffer not
// being null. Its first reference passes to the device.
Direct3DDevice9Impl* Direct3DDevice9Impl::Create(HWND window, bool multithreaded,
                                                 const D3DPRESENT_PARAMETERS& parameters) {
    auto state = std::make_shared<DeviceState>(multithreaded);
    bool lockable = (parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    Direct3DSurface9Impl* backBuffer = Direct3DSurface9Impl::Create(
        state, Direct3DSurface9Impl::enBackBuffer, parameters.BackBufferWidth, parameters.BackBufferHeight,
        parameters.BackBufferFormat, D3DPOOL_DEFAULT, lockable);
    if (!backBuffer) return nullptr;
    return new Direct3DDevice9Impl(std::move(state), window, parameters, backBuffer);
}

Direct3DDevice9Impl::Direct3DDevice9Impl(std::shared_ptr<DeviceState> state, HWND window,
                                         const D3DPRESENT_PARAMETERS& parameters, Direct3DSurface9Impl* backBuffer)
    : m_state(std::move(state)), m_window(window), m_parameters(parameters), m_backBuffer(backBuffer) {}

// Drops only the device's own references; a surface or buffer that the caller still holds outlives
// the device.
Direct3DDevice9Impl::~Direct3DDevice9Impl() {
    SetStream(nullptr);
    m_backBuffer->Release();
}

HRESULT Direct3DDevice9Impl::QueryInterface(REFIID riid, void** object) {
    return Answer(riid, object, {IID_IDirect3DDevice9});
}

// Gives null for a null pointer, for another implementation's surface and for one made by another
// device. The shared state's address identifies the device.
Direct3DSurface9Impl* Direct3DDevice9Impl::OwnSurface(IDirect3DSurface9* surface) const {
    auto* own = dynamic_cast<Direct3DSurface9Impl*>(surface);
    return own && &own->Device() == m_state.get() ? own : nullptr;
}

void Direct3DDevice9Impl::SetStream(Direct3DVertexBuffer9Impl* buffer) {
    // Taken before the old reference is dropped: if the same buffer is set again and the device
    // holds its last reference, releasing first would delete it.
    if (buffer) buffer->AddRef();
    if (m_stream) m_stream->Release();
    m_stream = buffer;
}

HRESULT Direct3DDevice9Impl::TestCooperativeLevel() {
    DeviceState::CallGuard guard(*m_state);
    return m_state->CooperativeLevel();
}

HRESULT Direct3DDevice9Impl::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                           IDirect3DSurface9** ppBackBuffer) {
    DeviceState::CallGuard guard(*m_state);
    if (!ppBackBuffer) return D3DERR_INVALIDCALL;
    *ppBackBuffer = nullptr;
    if (iSwapChain != 0 || iBackBuffer != 0 || Type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
    // The caller gets a reference of its own and must release it.
    m_backBuffer->AddRef();
    *ppBackBuffer = m_backBuffer;
    return D3D_OK;
}

HRESULT Direct3DDevice9Impl::CreateVertexBuffer(UINT Length, DWORD, DWORD, D3DPOOL Pool,
                                                IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) {
    DeviceState::CallGuard guard(*m_state);
    if (!ppVertexBuffer) return D3DERR_INVALIDCALL;
    *ppVertexBuffer = nullptr;
    // The two unnamed arguments, usage and vertex format, have no effect here.
    if (Length == 0 || Pool == D3DPOOL_SCRATCH || Pool > D3DPOOL_SCRATCH || pSharedHandle) return D3DERR_INVALIDCALL;
    if (D3d9Hooks::Get().Fails(enD3d9FailCreateVertexBuffer)) return D3DERR_OUTOFVIDEOMEMORY;
    *ppVertexBuffer = new Direct3DVertexBuffer9Impl(m_state, Length);
    return D3D_OK;
}

HRESULT Direct3DDevice9Impl::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                                         IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
    DeviceState::CallGuard guard(*m_state);
    if (!ppSurface) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    if (Pool == D3DPOOL_MANAGED || Pool > D3DPOOL_SCRATCH || pSharedHandle) return D3DERR_INVALIDCALL;
    if (D3d9Hooks::Get().Fails(enD3d9FailCreateSurface)) return D3DERR_OUTOFVIDEOMEMORY;
    *ppSurface = Direct3DSurface9Impl::Create(m_state, Direct3DSurface9Impl::enOffscreenPlain, Width, Height, Format,
                                              Pool, true);
    return *ppSurface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Direct3DDevice9Impl::CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format,
                                                D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                                BOOL Lockable, IDirect3DSurface9** ppSurface,
                                                HANDLE* pSharedHandle) {
    DeviceState::CallGuard guard(*m_state);
    if (!ppSurface) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    if (MultiSample != D3DMULTISAMPLE_NONE || MultisampleQuality != 0 || pSharedHandle ||
        (Format != D3DFMT_X8R8G8B8 && Format != D3DFMT_A8R8G8B8))
        return D3DERR_INVALIDCALL;
    if (D3d9Hooks::Get().Fails(enD3d9FailCreateSurface)) return D3DERR_OUTOFVIDEOMEMORY;
    *ppSurface = Direct3DSurface9Impl::Create(m_state, Direct3DSurface9Impl::enRenderTarget, Width, Height, Format,
                                              D3DPOOL_DEFAULT, Lockable != FALSE);
    return *ppSurface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Direct3DDevice9Impl::StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                         IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                         D3DTEXTUREFILTERTYPE Filter) {
    DeviceState::CallGuard guard(*m_state);
    Direct3DSurface9Impl* source = OwnSurface(pSourceSurface);
    Direct3DSurface9Impl* destination = OwnSurface(pDestSurface);
    // Off-screen plain surfaces of the default pool go onto the back buffer
    // or a render target.
    if (!source || !destination || source->Kind() != Direct3DSurface9Impl::enOffscreenPlain ||
        source->Pool() != D3DPOOL_DEFAULT ||
        (destination != m_backBuffer && destination->Kind() != Direct3DSurface9Impl::enRenderTarget))
        return D3DERR_INVALIDCALL;
    if (source->Locked() || destination->Locked()) return D3DERR_INVALIDCALL;
    int flags = 0;
    switch (Filter) {
    case D3DTEXF_NONE:
    case D3DTEXF_POINT:
        flags = SWS_POINT;
        break;
    case D3DTEXF_LINEAR:
        flags = SWS_BILINEAR;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    RECT from = pSourceRect ? *pSourceRect : WholeRect(*source);
    RECT to = pDestRect ? *pDestRect : WholeRect(*destination);
    if (!source->Contains(from) || !destination->Contains(to)) return D3DERR_INVALIDCALL;
    if (destination != m_backBuffer)
        return m_stretcher.Stretch(ViewOf(*source, from), ViewOf(*destination, to), flags) ? D3D_OK
                                                                                             : D3DERR_INVALIDCALL;
    // A stretch onto the whole buffer writes every pixel: a pending Clear
    // would be overwritten and is dropped, unless the stretch fails.
    if (!CoversBackBuffer(to.left, to.top, to.right, to.bottom)) ApplyPendingClear();
    if (!m_stretcher.Stretch(ViewOf(*source, from), ViewOf(*destination, to), flags)) {
        ApplyPendingClear();
        return D3DERR_INVALIDCALL;
    }
    m_pendingClear.reset();
    return D3D_OK;
}

HRESULT Direct3DDevice9Impl::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float, DWORD) {
    DeviceState::CallGuard guard(*m_state);
    // There is no depth or stencil buffer to clear.
    if ((Flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) || (Count > 0 && !pRects)) return D3DERR_INVALIDCALL;
    if (!(Flags & D3DCLEAR_TARGET)) return D3D_OK;
    if (m_backBuffer->Locked()) return D3DERR_INVALIDCALL;
    auto width = static_cast<LONG>(m_backBuffer->Width());
    auto height = static_cast<LONG>(m_backBuffer->Height());
    // No rectangles means the whole buffer, and so does a single one that covers it. Several that
    // cover it only together are filled one by one.
    bool whole = Count == 0 || (Count == 1 && CoversBackBuffer(pRects[0].x1, pRects[0].y1, pRects[0].x2, pRects[0].y2));
    // A lockable buffer is filled at once, because its pixels can be read through a lock without
    // passing through ApplyPendingClear.
    bool lockable = (m_parameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    if (whole && !lockable) {
        m_pendingClear = Color;  // replaces any earlier pending fill
        return D3D_OK;
    }
    // Paints the earlier fill first, so the rectangles land on top of it instead of being
    // overwritten by it later.
    ApplyPendingClear();
    if (whole) {
        FillBackBuffer(0, 0, width, height, Color);
        return D3D_OK;
    }
    for (DWORD i = 0; i < Count; ++i)
        FillBackBuffer(pRects[i].x1, pRects[i].y1, pRects[i].x2, pRects[i].y2, Color);
    return D3D_OK;
}

// The rectangle may reach beyond the buffer: on 640 by 480, (-5, -5, 700, 500) still covers it.
bool Direct3DDevice9Impl::CoversBackBuffer(LONG left, LONG top, LONG right, LONG bottom) const {
    return left <= 0 && top <= 0 && right >= static_cast<LONG>(m_backBuffer->Width()) &&
           bottom >= static_cast<LONG>(m_backBuffer->Height());
}

// Clips the rectangle to the buffer, so callers may pass any coordinates. An empty or inverted one
// paints nothing.
void Direct3DDevice9Impl::FillBackBuffer(LONG left, LONG top, LONG right, LONG bottom, D3DCOLOR colour) {
    left = std::max<LONG>(left, 0);
    top = std::max<LONG>(top, 0);
    right = std::min(right, static_cast<LONG>(m_backBuffer->Width()));
    bottom = std::min(bottom, static_cast<LONG>(m_backBuffer->Height()));
    for (LONG y = top; y < bottom; ++y) {
        // Pitch counts bytes and may exceed width * 4, so rows are found on the byte pointer
        // before the cast to pixels.
        auto* row = reinterpret_cast<DWORD*>(m_backBuffer->Bits() + static_cast<size_t>(y) * m_backBuffer->Pitch());
        // The max keeps the range from running backwards: at width 640 a left of 700 leaves right
        // at 640, and the range becomes the empty 700 to 700.
        std::fill(row + left, row + std::max(left, right), colour);
    }
}

// Paints the remembered colour at most once and forgets it; without a pending fill it does
// nothing.
void Direct3DDevice9Impl::ApplyPendingClear() {
    if (!m_pendingClear) return;
    const D3DCOLOR colour = *m_pendingClear;
    m_pendingClear.reset();
    FillBackBuffer(0, 0, static_cast<LONG>(m_backBuffer->Width()), static_cast<LONG>(m_backBuffer->Height()), colour);
}

HRESULT Direct3DDevice9Impl::BeginScene() {
    DeviceState::CallGuard guard(*m_state);
    // Scenes do not nest: a second BeginScene fails until EndScene is called.
    if (m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

HRESULT Direct3DDevice9Impl::EndScene() {
    DeviceState::CallGuard guard(*m_state);
    if (!m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = false;
    return D3D_OK;
}

HRESULT Direct3DDevice9Impl::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                             UINT Stride) {
    DeviceState::CallGuard guard(*m_state);
    // One vertex stream: a flexible vertex format reads stream 0 only.
    if (StreamNumber != 0) return D3DERR_INVALIDCALL;
    auto* buffer = dynamic_cast<Direct3DVertexBuffer9Impl*>(pStreamData);
    // Null is allowed and unbinds the stream, after which DrawPrimitive fails. A buffer from
    // another device is refused.
    if (pStreamData && (!buffer || &buffer->Device() != m_state.get())) return D3DERR_INVALIDCALL;
    SetStream(buffer);
    // Offset and stride are stored as given; DrawPrimitive checks them against the buffer, when
    // the format and vertex count are known.
    m_streamOffset = OffsetInBytes;
    m_streamStride = Stride;
    return D3D_OK;
}

HRESULT Direct3DDevice9Impl::SetFVF(DWORD FVF) {
    DeviceState::CallGuard guard(*m_state);
    // Accepts any format; an unsupported one is reported only when something is drawn.
    m_fvf = FVF;
    return D3D_OK;
}

HRESULT Direct3DDevice9Impl::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) {
    DeviceState::CallGuard guard(*m_state);
    if (!m_inScene || !m_stream || m_backBuffer->Locked()) return D3DERR_INVALIDCALL;
    // A software device without transformation or textures: pre-transformed
    // vertices with an optional diffuse colour, drawn as lines.
    if (PrimitiveType != D3DPT_LINESTRIP && PrimitiveType != D3DPT_LINELIST) return D3DERR_NOTAVAILABLE;
    if (!(m_fvf & D3DFVF_XYZRHW) || (m_fvf & ~kSupportedFvf)) return D3DERR_NOTAVAILABLE;
    // A vertex takes 16 bytes, or 20 with a diffuse colour.
    UINT vertexBytes = kPositionBytes + ((m_fvf & D3DFVF_DIFFUSE) ? 4 : 0);
    // A larger stride is fine, as the extra bytes are skipped; a smaller one, zero included, would
    // make vertices overlap.
    if (m_streamStride < vertexBytes) return D3DERR_INVALIDCALL;
    if (PrimitiveCount == 0) return D3D_OK;
    // Three lines need 4 vertices as a strip and 6 as a list. The count has 64 bits because twice
    // PrimitiveCount may not fit a UINT.
    uint64_t vertexCount =
        PrimitiveType == D3DPT_LINESTRIP ? uint64_t(PrimitiveCount) + 1 : 2 * uint64_t(PrimitiveCount);
    // The last vertex needs only its own bytes, not a full stride: 4 vertices of 20 bytes at
    // stride 32 from offset 0 end at 3 * 32 + 20 = 116.
    uint64_t end = m_streamOffset + (StartVertex + vertexCount - 1) * m_streamStride + vertexBytes;
    if (end > m_stream->Length()) return D3DERR_INVALIDCALL;

    // Reads one vertex relative to StartVertex. It copies with memcpy because offset and stride
    // need not align the floats, and it skips z and rhw, which the lines do not use. Without a
    // diffuse colour the vertex is opaque white.
    auto vertexAt = [&](uint64_t index) {
        const BYTE* at = m_stream->Data() + m_streamOffset + (StartVertex + index) * m_streamStride;
        LineVertex vertex;
        std::memcpy(&vertex.x, at, sizeof(float));
        std::memcpy(&vertex.y, at + sizeof(float), sizeof(float));
        vertex.color = kDefaultDiffuse;
        if (m_fvf & D3DFVF_DIFFUSE) std::memcpy(&vertex.color, at + kPositionBytes, sizeof(uint32_t));
        return vertex;
    };
    // Done after the checks, so a refused call leaves the fill pending, and before the lines, so
    // they appear on top of it.
    ApplyPendingClear();
    LineRasterizer target(m_backBuffer->Bits(), static_cast<int>(m_backBuffer->Width()),
                          static_cast<int>(m_backBuffer->Height()), m_backBuffer->Pitch());
    // A strip reuses each end point, giving 0-1, 1-2, 2-3; a list takes separate pairs, 0-1, 2-3.
    uint64_t step = PrimitiveType == D3DPT_LINESTRIP ? 1 : 2;
    for (uint64_t i = 0; i + 1 < vertexCount; i += step)
        target.DrawSegment(vertexAt(i), vertexAt(i + 1));
    return D3D_OK;
}

HRESULT Direct3DDevice9Impl::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                                     const RGNDATA*) {
    DeviceState::CallGuard guard(*m_state);
    // Whatever level the tests force, Present reports a lost device; TestCooperativeLevel returns
    // the exact value.
    if (m_state->CooperativeLevel() != D3D_OK) return D3DERR_DEVICELOST;
    // Rectangles need a swap chain that copies; the others show the whole buffer.
    if ((pSourceRect || pDestRect) && m_parameters.SwapEffect != D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    RECT source = pSourceRect ? *pSourceRect : WholeRect(*m_backBuffer);
    // The source must lie inside the buffer; the destination rectangle goes to the presenter
    // unchecked.
    if (!m_backBuffer->Contains(source) || m_backBuffer->Locked()) return D3DERR_INVALIDCALL;
    ApplyPendingClear();
    // The override applies to this call only and leaves m_window unchanged.
    HWND window = hDestWindowOverride ? hDestWindowOverride : m_window;
    return m_presenter.Present(window, *m_backBuffer, source, pDestRect);
}

// Copies what Present would show, including a pending fill, without presenting. Each output may be
// null and is then skipped.
void Direct3DDevice9Impl::ReadBackBuffer(std::vector<uint32_t>* pixels, UINT* width, UINT* height) {
    DeviceState::CallGuard guard(*m_state);
    ApplyPendingClear();
    UINT w = m_backBuffer->Width();
    UINT h = m_backBuffer->Height();
    if (pixels) {
        // The result is packed without padding, w * h pixels, so rows are copied singly from the
        // pitched buffer.
        pixels->resize(static_cast<size_t>(w) * h);
        for (UINT y = 0; y < h; ++y)
            std::memcpy(pixels->data() + static_cast<size_t>(y) * w,
                        m_backBuffer->Bits() + static_cast<size_t>(y) * m_backBuffer->Pitch(), w * 4);
    }
    if (width) *width = w;
    if (height) *height = h;
}

}  // namespace d3d9

// Returns 0 on success and -1 for null or a device of another class, leaving the outputs
// untouched.
int D3d9Test_ReadBackBuffer(IDirect3DDevice9* device, std::vector<uint32_t>* pixels, UINT* width, UINT* height) {
    auto* own = dynamic_cast<d3d9::Direct3DDevice9Impl*>(device);
    if (!own) return -1;
    own->ReadBackBuffer(pixels, width, height);
    return 0;
}
