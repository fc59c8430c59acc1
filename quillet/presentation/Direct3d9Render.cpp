#include "Direct3d9Render.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

typedef std::unique_lock<std::recursive_mutex> RenderLock;

constexpr DWORD kVertexFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr UINT kVertexStride = 20;
constexpr D3DCOLOR kDrawingLineColour = 0xFF09FF00;
constexpr D3DCOLOR kRebuiltLineColour = 0xFF00FF00;
constexpr D3DCOLOR kShapeColour = 0xFFFF0000;
constexpr D3DCOLOR kBackgroundColour = 0xFF000000;
constexpr unsigned char kNeutralChroma = 128;

// YV12 surfaces have even sizes (as drivers require); an odd picture goes
// into one a pixel larger, whose extra row and column repeat their
// neighbours, and only the picture's own rectangle is stretched.
int EvenUp(int size) { return size + (size & 1); }

// libswscale writes planar rows in SIMD groups that may pass a row's end; a
// surface a picture is reduced into is this much wider (its chroma half as
// much), so they land in the row's own padding.
constexpr int kReducedRowGroup = 128;
int ReducedSurfaceWidth(int width) { return (width + kReducedRowGroup - 1) / kReducedRowGroup * kReducedRowGroup; }

// Copies rows of width bytes into rows of surfaceWidth (width or width + 1)
// bytes, repeating the last column, then repeats the last row into the
// surface's extra row. Rows of no width take the value of fill.
void CopyPlane(unsigned char* destination, int pitch, int surfaceWidth, int surfaceHeight, const unsigned char* source,
               int sourcePitch, int width, int height, unsigned char fill) {
    for (int row = 0; row < surfaceHeight; ++row) {
        unsigned char* out = destination + static_cast<size_t>(row) * pitch;
        if (row >= height) {
            if (row > 0)
                std::memcpy(out, out - pitch, surfaceWidth);
            else
                std::memset(out, fill, surfaceWidth);
            continue;
        }
        std::memcpy(out, source + static_cast<size_t>(row) * sourcePitch, width);
        for (int column = width; column < surfaceWidth; ++column)
            out[column] = width > 0 ? out[width - 1] : fill;
    }
}

template <typename T>
void SafeRelease(T*& object) {
    if (object) {
        object->Release();
        object = nullptr;
    }
}

}  // namespace

Direct3d9Render::~Direct3d9Render() { Uninit(); }

void Direct3d9Render::SetTarget(HWND hwnd, D3DFORMAT format) {
    RenderLock lock(m_lock);
    m_hwnd = hwnd;
    m_format = format;
}

int Direct3d9Render::InitD3d() {
    RenderLock lock(m_lock);
    m_d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!m_d3d) return -1;

    D3DPRESENT_PARAMETERS parameters;
    std::memset(&parameters, 0, sizeof(parameters));
    parameters.Windowed = TRUE;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;

    GetClientRect(m_hwnd, &m_clientRect);
    m_clientWidth = m_clientRect.right - m_clientRect.left;
    m_clientHeight = m_clientRect.bottom - m_clientRect.top;

    // A failed creation leaves m_device null; every later operation that
    // needs the device then does nothing.
    m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hwnd,
                        D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED, &parameters, &m_device);
    return 0;
}

void Direct3d9Render::ReleaseD3d() {
    RenderLock lock(m_lock);
    SafeRelease(m_surface);
    SafeRelease(m_device);
    SafeRelease(m_d3d);
    m_videoWidth = 0;
    m_videoHeight = 0;
    m_contentWidth = 0;
    m_contentHeight = 0;
    m_reduced = false;
    m_clientRect = RECT{0, 0, 0, 0};
}

int Direct3d9Render::Uninit() {
    RenderLock lock(m_lock);
    ReleaseD3d();
    ClearShapes();
    m_kept = KeptFrame();  // given back
    return 0;
}

// A full re-creation of Direct3D object, device and surface; the picture
// size survives (an unknown size takes the arguments).
int Direct3d9Render::ResetD3d(int width, int height) {
    const int videoWidth = m_videoWidth, videoHeight = m_videoHeight;
    const int contentWidth = m_contentWidth, contentHeight = m_contentHeight;
    const bool reduced = m_reduced;
    ReleaseD3d();
    int result = InitD3d();
    m_videoWidth = videoWidth ? videoWidth : width;
    m_videoHeight = videoHeight ? videoHeight : height;
    m_contentWidth = contentWidth ? contentWidth : m_videoWidth;
    m_contentHeight = contentHeight ? contentHeight : m_videoHeight;
    m_reduced = reduced && contentWidth != 0;
    if (result != 0) return -1;
    return CreateSurface(m_format);
}

int Direct3d9Render::CreateSurface(D3DFORMAT format) {
    if (!m_device || m_contentWidth <= 0 || m_contentHeight <= 0) return -1;
    RebuildVertexBuffers();
    SafeRelease(m_surface);
    HRESULT hr =
        m_device->CreateOffscreenPlainSurface(static_cast<UINT>(SurfaceWidth()), static_cast<UINT>(SurfaceHeight()),
                                              format, D3DPOOL_DEFAULT, &m_surface, nullptr);
    return SUCCEEDED(hr) && m_surface ? 0 : -1;
}

// A changed client size re-creates the device with a back buffer of the new
// size. After a failure the stored size is 0, so the next picture tries again.
int Direct3d9Render::CheckWindowSize(int width, int height) {
    RECT client;
    if (!GetClientRect(m_hwnd, &client)) return 0;
    int clientWidth = client.right - client.left, clientHeight = client.bottom - client.top;
    if (clientWidth == m_clientWidth && clientHeight == m_clientHeight) return 0;
    m_clientWidth = clientWidth;
    m_clientHeight = clientHeight;
    if (ResetD3d(width, height) != 0) {
        m_clientWidth = 0;
        m_clientHeight = 0;
        return -1;
    }
    return 0;
}

int Direct3d9Render::SurfaceWidth() const {
    if (m_format != D3DFMT_YV12) return m_contentWidth;
    return m_reduced ? ReducedSurfaceWidth(EvenUp(m_contentWidth)) : EvenUp(m_contentWidth);
}

int Direct3d9Render::SurfaceHeight() const { return m_format == D3DFMT_YV12 ? EvenUp(m_contentHeight) : m_contentHeight; }

void Direct3d9Render::SetPictureSize(int width, int height) {
    if (width == m_videoWidth && height == m_videoHeight) return;
    m_videoWidth = width;
    m_videoHeight = height;
    RebuildVertexBuffers();  // the mapping from picture to window has changed
}

int Direct3d9Render::EnsureSurface(int contentWidth, int contentHeight, bool reduced) {
    if (m_surface && contentWidth == m_contentWidth && contentHeight == m_contentHeight && reduced == m_reduced)
        return 0;
    SafeRelease(m_surface);
    m_contentWidth = contentWidth;
    m_contentHeight = contentHeight;
    m_reduced = reduced;
    if (!m_device || contentWidth <= 0 || contentHeight <= 0 ||
        FAILED(m_device->CreateOffscreenPlainSurface(static_cast<UINT>(SurfaceWidth()),
                                                     static_cast<UINT>(SurfaceHeight()), m_format, D3DPOOL_DEFAULT,
                                                     &m_surface, nullptr)) ||
        !m_surface) {
        SafeRelease(m_surface);
        m_videoWidth = m_videoHeight = 0;
        m_contentWidth = m_contentHeight = 0;
        m_reduced = false;
        return -1;
    }
    return 0;
}

// The picture is copied in under the lock; the shape layer, if the new
// picture changed the mapping, is rebuilt outside it; then the picture is
// presented under the lock again.
int Direct3d9Render::RenderFrame(const unsigned char* y, int yPitch, const unsigned char* u, int uPitch,
                                 const unsigned char* v, int vPitch, int width, int height) {
    {
        RenderLock lock(m_lock);
        if (UploadFrame(y, yPitch, u, uPitch, v, vPitch, width, height) != 0) return -1;
        m_kept = KeptFrame();  // the surface holds a newer picture
    }
    RefreshLayer();
    RenderLock lock(m_lock);
    return PresentLocked();
}

// Like the copying RenderFrame; a refused picture is given back at once,
// and the one kept before stays.
int Direct3d9Render::RenderFrame(KeptFrame frame) {
    {
        RenderLock lock(m_lock);
        if (!frame.y || !frame.u || !frame.v || frame.yPitch <= 0 || frame.uPitch <= 0 || frame.vPitch <= 0 ||
            frame.width <= 0 || frame.height <= 0)
            return -1;
        if (PrepareDevice(frame.width, frame.height) != 0) return -1;
        std::swap(m_kept, frame);  // the picture kept before goes back with `frame`
        if (WriteKeptFrame() != 0) return -1;
    }
    RefreshLayer();
    RenderLock lock(m_lock);
    return PresentLocked();
}

int Direct3d9Render::WriteKeptFrame() {
    const KeptFrame& f = m_kept;
    SetPictureSize(f.width, f.height);
    const ViewPlacement placement = CurrentPlacement();
    const int sourceWidth = placement.source.right - placement.source.left;
    const int sourceHeight = placement.source.bottom - placement.source.top;
    const int shownWidth = placement.destination.right - placement.destination.left;
    const int shownHeight = placement.destination.bottom - placement.destination.top;
    // Reduced where it is shown smaller in both directions; an odd picture's
    // packed chroma lacks the column and row libswscale would read.
    const bool reduce = m_format == D3DFMT_YV12 && f.width % 2 == 0 && f.height % 2 == 0 && shownWidth > 0 &&
                        shownHeight > 0 && shownWidth <= sourceWidth && shownHeight <= sourceHeight &&
                        (shownWidth < sourceWidth || shownHeight < sourceHeight);
    if (!reduce) return WriteWholePicture(f.y, f.yPitch, f.u, f.uPitch, f.v, f.vPitch, f.width, f.height);
    return ReduceKeptFrame(placement.source, shownWidth, shownHeight);
}

int Direct3d9Render::ReduceKeptFrame(const RECT& source, int targetWidth, int targetHeight) {
    if (EnsureSurface(targetWidth, targetHeight, true) < 0) return -1;
    D3DLOCKED_RECT locked;
    if (FAILED(m_surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT))) return -1;  // still busy: drop it
    // The surface holds Y, then V, then U; each chroma row is half a Y row.
    const int pitch = locked.Pitch, chromaPitch = pitch / 2;
    auto* yPlane = static_cast<unsigned char*>(locked.pBits);
    unsigned char* vPlane = yPlane + static_cast<size_t>(pitch) * SurfaceHeight();
    unsigned char* uPlane = vPlane + static_cast<size_t>(chromaPitch) * (SurfaceHeight() / 2);
    PictureReducer::Planes from;
    const unsigned char* planes[3] = {m_kept.y, m_kept.u, m_kept.v};
    const int pitches[3] = {m_kept.yPitch, m_kept.uPitch, m_kept.vPitch};
    std::copy(planes, planes + 3, from.plane);
    std::copy(pitches, pitches + 3, from.pitch);
    PictureReducer::TargetPlanes to;
    to.plane[0] = yPlane;
    to.plane[1] = uPlane;
    to.plane[2] = vPlane;
    to.pitch[0] = pitch;
    to.pitch[1] = to.pitch[2] = chromaPitch;
    const bool reduced = m_reducer.Reduce(from, source.left, source.top, source.right - source.left,
                                          source.bottom - source.top, to, targetWidth, targetHeight);
    return FAILED(m_surface->UnlockRect()) || !reduced ? -1 : 0;
}

RECT Direct3d9Render::SurfaceSource(const ViewPlacement& placement) const {
    if (!m_reduced) return placement.source;
    return RECT{0, 0, m_contentWidth, m_contentHeight};
}

int Direct3d9Render::PresentLocked() {
    if (!m_device || !m_surface) return -1;
    DrawAndPresent();
    return 0;
}

int Direct3d9Render::UploadFrame(const unsigned char* y, int yPitch, const unsigned char* u, int uPitch,
                                 const unsigned char* v, int vPitch, int width, int height) {
    if (!y || !u || !v || yPitch <= 0 || uPitch <= 0 || vPitch <= 0 || width <= 0 || height <= 0) return -1;
    if (PrepareDevice(width, height) != 0) return -1;
    return WriteWholePicture(y, yPitch, u, uPitch, v, vPitch, width, height);
}

int Direct3d9Render::PrepareDevice(int width, int height) {
    if (CheckWindowSize(width, height) < 0) return -1;
    if (!m_device) return -1;

    HRESULT level = m_device->TestCooperativeLevel();
    if (level == D3DERR_DEVICELOST) return -1;  // not usable until it can be reset
    if (level == D3DERR_DEVICENOTRESET) {
        // A failed re-creation forgets the client size so that the next
        // picture re-creates everything again instead of finding a device
        // without a surface.
        if (ResetD3d(m_videoWidth, m_videoHeight) != 0) {
            m_clientWidth = 0;
            m_clientHeight = 0;
        }
        return -1;
    }
    return 0;
}

int Direct3d9Render::WriteWholePicture(const unsigned char* y, int yPitch, const unsigned char* u, int uPitch,
                                       const unsigned char* v, int vPitch, int width, int height) {
    SetPictureSize(width, height);
    if (EnsureSurface(width, height, false) < 0) return -1;

    D3DLOCKED_RECT locked;
    if (FAILED(m_surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT))) return -1;  // still busy: drop it

    // The surface holds Y, then V, then U; each chroma row is half a Y row.
    auto* destination = static_cast<unsigned char*>(locked.pBits);
    const int pitch = locked.Pitch;
    const int surfaceWidth = SurfaceWidth(), surfaceHeight = SurfaceHeight();
    if (yPitch == width && uPitch == width / 2 && vPitch == width / 2 && pitch == width && surfaceWidth == width &&
        surfaceHeight == height) {
        const size_t n = static_cast<size_t>(width) * height;
        std::memcpy(destination, y, n);
        std::memcpy(destination + n, v, n / 4);
        std::memcpy(destination + n + n / 4, u, n / 4);
    } else {
        const int chromaPitch = pitch / 2;
        unsigned char* vPlane = destination + static_cast<size_t>(pitch) * surfaceHeight;
        unsigned char* uPlane = vPlane + static_cast<size_t>(chromaPitch) * (surfaceHeight / 2);
        CopyPlane(destination, pitch, surfaceWidth, surfaceHeight, y, yPitch, width, height, 0);
        CopyPlane(vPlane, chromaPitch, surfaceWidth / 2, surfaceHeight / 2, v, vPitch, width / 2, height / 2,
                  kNeutralChroma);
        CopyPlane(uPlane, chromaPitch, surfaceWidth / 2, surfaceHeight / 2, u, uPitch, width / 2, height / 2,
                  kNeutralChroma);
    }

    return FAILED(m_surface->UnlockRect()) ? -1 : 0;
}

int Direct3d9Render::CapturePicture(RgbPicture& picture) {
    RenderLock lock(m_lock);
    if (!m_device || !m_surface || m_videoWidth <= 0 || m_videoHeight <= 0) return -1;
    // A reduced surface holds the shown part only: the kept picture goes
    // whole into the surface first (the next picture reduces again).
    if (m_reduced && (!m_kept.y || WriteWholePicture(m_kept.y, m_kept.yPitch, m_kept.u, m_kept.uPitch, m_kept.v,
                                                     m_kept.vPitch, m_kept.width, m_kept.height) != 0))
        return -1;
    IDirect3DSurface9* target = nullptr;
    if (FAILED(m_device->CreateRenderTarget(static_cast<UINT>(m_videoWidth), static_cast<UINT>(m_videoHeight),
                                            D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, 0, TRUE, &target, nullptr)) ||
        !target)
        return -1;
    const RECT source = {0, 0, m_videoWidth, m_videoHeight};
    D3DLOCKED_RECT locked;
    int result = -1;
    if (SUCCEEDED(m_device->StretchRect(m_surface, &source, target, nullptr, D3DTEXF_LINEAR)) &&
        SUCCEEDED(target->LockRect(&locked, nullptr, 0))) {
        picture.width = m_videoWidth;
        picture.height = m_videoHeight;
        picture.stride = m_videoWidth * 4;
        picture.bgrx.resize(static_cast<size_t>(picture.stride) * m_videoHeight);
        for (int row = 0; row < m_videoHeight; ++row)
            std::memcpy(&picture.bgrx[static_cast<size_t>(row) * picture.stride],
                        static_cast<const unsigned char*>(locked.pBits) + static_cast<size_t>(row) * locked.Pitch,
                        static_cast<size_t>(picture.stride));
        target->UnlockRect();
        result = 0;
    }
    target->Release();
    return result;
}

// No result is looked at: a lost device shows up at the next RenderFrame.
void Direct3d9Render::DrawAndPresent() {
    m_device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackgroundColour, 1.0f, 0);
    m_device->BeginScene();

    const ViewPlacement placement = CurrentPlacement();
    IDirect3DSurface9* backBuffer = nullptr;
    m_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer);
    const RECT source = SurfaceSource(placement);
    m_device->StretchRect(m_surface, &source, backBuffer, &placement.destination, D3DTEXF_LINEAR);

    if (m_lineBuffer) DrawBuffer(m_lineBuffer, D3DPT_LINESTRIP);
    if (m_layerBuffer) DrawBuffer(m_layerBuffer, D3DPT_LINELIST);

    m_device->EndScene();
    m_device->Present(nullptr, nullptr, nullptr, nullptr);
    SafeRelease(backBuffer);
}

void Direct3d9Render::DrawBuffer(IDirect3DVertexBuffer9* buffer, D3DPRIMITIVETYPE type) {
    UINT count = 0;
    DWORD size = sizeof(count);
    if (FAILED(buffer->GetPrivateData(GUID_NULL, &count, &size)) || count < 2) return;  // one point draws nothing
    m_device->SetStreamSource(0, buffer, 0, kVertexStride);
    m_device->SetFVF(kVertexFormat);
    m_device->DrawPrimitive(type, 0, type == D3DPT_LINESTRIP ? count - 1 : count / 2);
}

ViewPlacement Direct3d9Render::CurrentPlacement() const {
    RenderLock lock(m_lock);
    return PlaceView(m_videoWidth, m_videoHeight, m_clientRect, m_aspectMode, m_zoom);
}

void Direct3d9Render::SetView(int aspectMode, const RECT& zoom) {
    RenderLock lock(m_lock);
    m_aspectMode = aspectMode;
    m_zoom = zoom;
    RebuildVertexBuffers();  // the mapping from picture to window has changed
}

// Picture pixels to back-buffer pixels of the presented picture, into a back
// buffer of the client size.
OverlayMapping Direct3d9Render::CurrentMapping() const {
    const ViewPlacement placement = CurrentPlacement();
    OverlayMapping mapping;
    mapping.sourceX = placement.source.left;
    mapping.sourceY = placement.source.top;
    mapping.sourceWidth = placement.source.right - placement.source.left;
    mapping.sourceHeight = placement.source.bottom - placement.source.top;
    mapping.destinationX = placement.destination.left - m_clientRect.left;
    mapping.destinationY = placement.destination.top - m_clientRect.top;
    mapping.destinationWidth = placement.destination.right - placement.destination.left;
    mapping.destinationHeight = placement.destination.bottom - placement.destination.top;
    mapping.targetWidth = m_clientRect.right - m_clientRect.left;
    mapping.targetHeight = m_clientRect.bottom - m_clientRect.top;
    return mapping;
}

void Direct3d9Render::MapPoint(const POINT& point, float* x, float* y) const {
    const OverlayMapping mapping = CurrentMapping();
    // 64-bit products so that far-off host points cannot overflow.
    *x = mapping.sourceWidth > 0 ? static_cast<float>(mapping.MapX(point.x)) : 0.0f;
    *y = mapping.sourceHeight > 0 ? static_cast<float>(mapping.MapY(point.y)) : 0.0f;
}

namespace {
// `fill` writes `count` vertices into the locked buffer.
template <typename Fill>
IDirect3DVertexBuffer9* MakeVertexBuffer(IDirect3DDevice9* device, UINT count, Fill fill) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (!device || count == 0 ||
        FAILED(
            device->CreateVertexBuffer(count * kVertexStride, 0, kVertexFormat, D3DPOOL_DEFAULT, &buffer, nullptr)) ||
        !buffer)
        return nullptr;
    void* bytes = nullptr;
    if (FAILED(buffer->Lock(0, 0, &bytes, 0)) || !bytes) {
        buffer->Release();
        return nullptr;
    }
    fill(bytes);
    buffer->Unlock();
    buffer->SetPrivateData(GUID_NULL, &count, sizeof(count), 0);
    return buffer;
}
}  // namespace

IDirect3DVertexBuffer9* Direct3d9Render::BuildVertexBuffer(const PointList& points, DWORD colour) const {
    return MakeVertexBuffer(m_device, static_cast<UINT>(points.size()), [&](void* bytes) {
        auto* vertex = static_cast<Vertex*>(bytes);
        for (const POINT& point : points) {
            *vertex = Vertex{0.0f, 0.0f, 0.5f, 1.0f, colour};
            MapPoint(point, &vertex->x, &vertex->y);
            ++vertex;
        }
    });
}

// Each run [x0, x1) of row y is one segment from (x0, y) to (x1, y): a
// segment covers its first pixel and not its last.
IDirect3DVertexBuffer9* Direct3d9Render::BuildLayerBuffer(IDirect3DDevice9* device, const LayerRuns& runs) {
    return MakeVertexBuffer(device, static_cast<UINT>(runs.runs.size() * 2), [&](void* bytes) {
        auto* vertex = static_cast<Vertex*>(bytes);
        for (const LayerRun& run : runs.runs) {
            const float y = static_cast<float>(run.y);
            *vertex++ = Vertex{static_cast<float>(run.x0), y, 0.5f, 1.0f, kShapeColour};
            *vertex++ = Vertex{static_cast<float>(run.x1), y, 0.5f, 1.0f, kShapeColour};
        }
    });
}

void Direct3d9Render::ReleaseLineBuffer() { SafeRelease(m_lineBuffer); }

void Direct3d9Render::ReleaseLayerBuffer() { SafeRelease(m_layerBuffer); }

// Re-creates the overlay buffers on the current device with the current
// mapping: the line from its points; the shapes from their runs when these
// still fit the mapping (otherwise the next RefreshLayer rebuilds them).
void Direct3d9Render::RebuildVertexBuffers() {
    ReleaseLineBuffer();
    ReleaseLayerBuffer();
    if (!CanMap()) return;
    if (m_linePoints.size() >= 2) m_lineBuffer = BuildVertexBuffer(m_linePoints, kRebuiltLineColour);
    if (m_layerRuns && m_layerRuns->mapping == CurrentMapping())
        m_layerBuffer = BuildLayerBuffer(m_device, *m_layerRuns);
}

void Direct3d9Render::RefreshLayer() {
    OverlayMapping mapping;
    IDirect3DDevice9* device = nullptr;
    {
        RenderLock lock(m_lock);
        if (!CanMap()) return;
        mapping = CurrentMapping();
        if (!mapping.Valid()) return;
        if (m_layerRuns && m_layerRuns->generation == m_shapeLayer.Generation() && m_layerRuns->mapping == mapping)
            return;
        device = m_device;
        device->AddRef();  // so that the device cannot go, nor its address be reused, meanwhile
    }
    std::shared_ptr<const LayerRuns> runs = m_shapeLayer.Build(mapping);
    IDirect3DVertexBuffer9* buffer = BuildLayerBuffer(device, *runs);
    {
        RenderLock lock(m_lock);
        // Installed unless the device, the mapping or the shapes (a clear, or a
        // newer build) moved on meanwhile; the next presentation then tries again.
        const bool newest = !m_layerRuns || runs->generation >= m_layerRuns->generation;
        if (device == m_device && runs->mapping == CurrentMapping() && runs->generation >= m_layerGeneration &&
            newest) {
            m_layerRuns = runs;
            m_layerGeneration = runs->generation;
            ReleaseLayerBuffer();
            std::swap(m_layerBuffer, buffer);
        }
        SafeRelease(buffer);
        device->Release();
    }
}

int Direct3d9Render::SetDrawingLine(const PointList& points) {
    RenderLock lock(m_lock);
    if (!m_device || m_videoWidth == 0 || m_videoHeight == 0) return 0;
    ReleaseLineBuffer();
    if (points.empty()) return -1;  // off the screen; the old points stay for a re-creation
    m_linePoints = points;
    m_lineBuffer = BuildVertexBuffer(points, kDrawingLineColour);
    return 0;
}

void Direct3d9Render::DropDrawingLine() {
    RenderLock lock(m_lock);
    ReleaseLineBuffer();
    m_linePoints.clear();
}

// Kept even before the first picture, drawn once it sets the size.
int Direct3d9Render::AddShape(const PointList& points) {
    if (!m_shapeLayer.Add(points)) return -1;
    {
        RenderLock lock(m_lock);
        if (!m_device || m_videoWidth == 0 || m_videoHeight == 0) return 0;
    }
    if (points.empty()) return -1;
    RefreshLayer();
    return 0;
}

int Direct3d9Render::AddShapes(const std::vector<PointList>& shapes) {
    for (const PointList& points : shapes)
        m_shapeLayer.Add(points);
    RefreshLayer();
    return 0;
}

void Direct3d9Render::ClearShapes() {
    m_shapeLayer.Clear();
    RenderLock lock(m_lock);
    ReleaseLayerBuffer();
    m_layerRuns.reset();
    m_layerGeneration = m_shapeLayer.Generation();
    ReleaseLineBuffer();
    m_linePoints.clear();
}

// Like RenderFrame: prepared under the lock, the layer refreshed outside it,
// presented under it.
int Direct3d9Render::Redraw() {
    {
        RenderLock lock(m_lock);
        if (PrepareRedraw() != 0) return -1;
    }
    RefreshLayer();
    RenderLock lock(m_lock);
    return PresentLocked();
}

// Re-creates device and surface, keeping the picture, when the client size
// changed. 0 when the picture is ready to be presented.
int Direct3d9Render::PrepareRedraw() {
    if (!m_device || !m_surface) return -1;
    // A kept picture is written again for the current window, zoom and
    // aspect mode.
    if (m_kept.y) return PrepareDevice(m_kept.width, m_kept.height) == 0 ? WriteKeptFrame() : -1;
    RECT client;
    if (!GetClientRect(m_hwnd, &client) ||
        (client.right - client.left == m_clientWidth && client.bottom - client.top == m_clientHeight))
        return 0;
    m_clientWidth = client.right - client.left;
    m_clientHeight = client.bottom - client.top;

    // Keep the picture across the re-creation of device and surface.
    D3DLOCKED_RECT locked;
    if (FAILED(m_surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT))) return -1;
    const int64_t size = static_cast<int64_t>(SurfaceHeight()) * locked.Pitch * 3 / 2;
    if (size < 1) {
        m_surface->UnlockRect();
        return -1;
    }
    std::unique_ptr<unsigned char[]> saved(new (std::nothrow) unsigned char[static_cast<size_t>(size)]);
    if (!saved) {
        m_surface->UnlockRect();
        return -1;
    }
    std::memcpy(saved.get(), locked.pBits, static_cast<size_t>(size));
    m_surface->UnlockRect();

    if (ResetD3d(m_videoWidth, m_videoHeight) != 0 || !m_surface) {
        m_clientWidth = 0;
        m_clientHeight = 0;
        return -1;
    }
    if (FAILED(m_surface->LockRect(&locked, nullptr, D3DLOCK_DONOTWAIT))) {
        m_clientWidth = 0;
        m_clientHeight = 0;
        return -1;
    }
    // Same size and format, so the same layout; never write past the new one.
    const int64_t room = static_cast<int64_t>(SurfaceHeight()) * locked.Pitch * 3 / 2;
    std::memcpy(locked.pBits, saved.get(), static_cast<size_t>(size < room ? size : room));
    if (FAILED(m_surface->UnlockRect())) {
        m_clientWidth = 0;
        m_clientHeight = 0;
        return -1;
    }
    return 0;
}
