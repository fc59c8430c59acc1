#pragma once
// Paints decoded I420 pictures, and overlay line strips on top of them, into
// a window with Direct3D 9: the picture goes into an off-screen YV12 surface
// at its own size, and every presentation stretches that surface over the
// client area (the device converts and scales) and draws the overlay.
//
// A picture the caller lends past the call (a KeptFrame, the decoder's own
// buffer) is kept until the next: where its shown part is larger than the
// rectangle it is shown in, it is reduced (PictureReducer) from the lent
// planes straight into a surface of that rectangle's size, so it is never
// copied whole; the device then only converts. Redraw and CapturePicture
// work from the kept picture.
//
// Owned by value by an adapter. RenderFrame runs on the decoder's thread,
// everything else on the control's thread. m_lock guards the device, the
// surface, the sizes and the overlay buffers: a picture is copied under it,
// and presented under it, so never while the overlay, the window size or the
// device changes. The lock is recursive because the internal re-creation runs
// ReleaseD3d and InitD3d inside it.
//
// The finished shapes are one layer (ShapeLayer): their runs of covered
// pixels are rebuilt only when the shapes or the mapping change, without
// m_lock, by whichever thread changes the shapes or presents next (between
// the copy and the presentation of a picture); m_lock is taken only to read
// the mapping and to install the new runs. A picture then draws the line being
// drawn and one line list for all shapes, so its cost does not grow with the
// number of shapes, and the control's thread never waits for a rebuild on the
// renderer's lock.
#include <mutex>
#include <memory>
#include <vector>

#include "PictureReducer.h"
#include "RgbPicture.h"
#include "ShapeLayer.h"
#include "ViewPlacement.h"
#include "d3d9.h"
#include "windows.h"

class Direct3d9Render {
public:
    typedef std::vector<POINT> PointList;

    Direct3d9Render() = default;
    virtual ~Direct3d9Render();
    Direct3d9Render(const Direct3d9Render&) = delete;
    Direct3d9Render& operator=(const Direct3d9Render&) = delete;

    // Set by the adapter before InitD3d: the window to present into and the
    // surface format (YV12).
    void SetTarget(HWND hwnd, D3DFORMAT format);

    // Makes the Direct3D object and a device with a back buffer of the
    // window's client size; -1 only when no Direct3D object could be made (a
    // failed device creation leaves the renderer without a device).
    int InitD3d();
    // Releases surface, device and Direct3D object; overlay points and
    // buffers stay.
    void ReleaseD3d();
    // ReleaseD3d, then ClearShapes. Always 0.
    int Uninit();

    // Copies one picture into the surface and presents it: 0, or -1 when the
    // picture was refused (only that picture is dropped).
    int RenderFrame(const unsigned char* y, int yPitch, const unsigned char* u, int uPitch, const unsigned char* v,
                    int vPitch, int width, int height);

    // Gives a lent picture back when destroyed, on whichever thread that is.
    typedef std::unique_ptr<void, void (*)(void*)> PictureOwner;
    // A picture lent past the call: its planes stay valid and unchanged
    // until owner is destroyed.
    struct KeptFrame {
        PictureOwner owner{nullptr, nullptr};
        const unsigned char* y = nullptr;
        const unsigned char* u = nullptr;
        const unsigned char* v = nullptr;
        int yPitch = 0;
        int uPitch = 0;
        int vPitch = 0;
        int width = 0;
        int height = 0;
    };
    // Like RenderFrame, from a lent picture, which the renderer keeps (and
    // gives back the one it kept before) until the next picture or Uninit.
    int RenderFrame(KeptFrame frame);
    // Presents the last picture again, re-creating the device first when the
    // client size changed (the picture survives the re-creation).
    int Redraw();

    // The last picture at its decoded size, without the overlay, through the
    // same colour conversion as its presentation (the device's StretchRect
    // into a render target of the picture's size). -1 before the first
    // picture or when the device cannot do it. Any thread.
    int CapturePicture(RgbPicture& picture);

    // Overlay, in picture pixels. SetDrawingLine shows the open line being
    // drawn (an empty list takes it off the screen and answers -1); AddShape
    // adds a finished shape, drawn as an open strip through its points, and
    // answers -1 when it has no point or the overlay is full (ShapeLayer's
    // limits; the shape is then dropped); AddShapes adds several at the cost
    // of one layer rebuild.
    int SetDrawingLine(const PointList& points);
    // Takes the line off the screen and forgets its points.
    void DropDrawingLine();
    int AddShape(const PointList& points);
    int AddShapes(const std::vector<PointList>& shapes);
    void ClearShapes();

    // The part of the picture shown (zoom, picture pixels; empty: all of it)
    // and how it keeps its aspect ratio (an enAspectMode); takes effect at the
    // next presentation. Where the picture lands now, for mapping window
    // points back to picture pixels.
    void SetView(int aspectMode, const RECT& zoom);
    ViewPlacement CurrentPlacement() const;

private:
    friend struct Direct3d9RenderInspector;  // tests read the device and set the scale mode

    struct Vertex {
        float x, y, z, rhw;
        DWORD colour;
    };

    int ResetD3d(int width, int height);
    int CreateSurface(D3DFORMAT format);
    int CheckWindowSize(int width, int height);
    // The picture's size (the mapping of overlay and zoom), then a surface
    // holding a contentWidth x contentHeight picture (the picture's size, or
    // the rectangle a reduced picture is shown in).
    void SetPictureSize(int width, int height);
    int EnsureSurface(int contentWidth, int contentHeight, bool reduced);
    // The window's size and the device's state checked before a picture is
    // written: 0 when the surface can take it.
    int PrepareDevice(int width, int height);
    int UploadFrame(const unsigned char* y, int yPitch, const unsigned char* u, int uPitch, const unsigned char* v,
                    int vPitch, int width, int height);
    // The whole picture copied into a surface of its size.
    int WriteWholePicture(const unsigned char* y, int yPitch, const unsigned char* u, int uPitch,
                          const unsigned char* v, int vPitch, int width, int height);
    // Writes m_kept into the surface: reduced to where it is shown when that
    // is smaller, else whole.
    int WriteKeptFrame();
    // The reduction of the shown part of m_kept into a surface of size
    // targetWidth x targetHeight.
    int ReduceKeptFrame(const RECT& source, int targetWidth, int targetHeight);
    // The part of the surface presented: the placement's source, or all of a
    // reduced picture.
    RECT SurfaceSource(const ViewPlacement& placement) const;
    int PrepareRedraw();
    int PresentLocked();
    // The off-screen surface's size: its content's, rounded up to even for
    // YV12.
    int SurfaceWidth() const;
    int SurfaceHeight() const;
    void DrawAndPresent();
    OverlayMapping CurrentMapping() const;
    bool CanMap() const { return m_device && m_videoWidth > 0 && m_videoHeight > 0; }
    void MapPoint(const POINT& point, float* x, float* y) const;
    void RebuildVertexBuffers();
    // A filled vertex buffer carrying its vertex count as private data; null
    // when it could not be made (that line or shape is then not drawn).
    IDirect3DVertexBuffer9* BuildVertexBuffer(const PointList& points, DWORD colour) const;
    // The line list of the shape layer's runs, in the shape colour.
    static IDirect3DVertexBuffer9* BuildLayerBuffer(IDirect3DDevice9* device, const LayerRuns& runs);
    // Called without m_lock: brings the shape layer's runs up to the current
    // shapes and mapping, building them outside m_lock when they are stale.
    void RefreshLayer();
    void DrawBuffer(IDirect3DVertexBuffer9* buffer, D3DPRIMITIVETYPE type);
    void ReleaseLineBuffer();
    void ReleaseLayerBuffer();

    mutable std::recursive_mutex m_lock;
    HWND m_hwnd = nullptr;
    // An enAspectMode, and the part of the picture shown (empty: all).
    int m_aspectMode = AspectStretch;
    RECT m_zoom = {0, 0, 0, 0};
    RECT m_clientRect = {0, 0, 0, 0};
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    // What the surface holds: a picture of this size, the whole picture or
    // (m_reduced) its shown part reduced to the size it is shown at.
    int m_contentWidth = 0;
    int m_contentHeight = 0;
    bool m_reduced = false;
    // The last lent picture (empty when the last picture was not lent).
    KeptFrame m_kept;
    PictureReducer m_reducer;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DSurface9* m_surface = nullptr;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    PointList m_linePoints;
    IDirect3DVertexBuffer9* m_lineBuffer = nullptr;
    // The finished shapes (picture pixels) and their runs; its own lock.
    ShapeLayer m_shapeLayer;
    // The runs drawn, their line list on the current device (null when there
    // is none or it could not be made), and the oldest layer generation that
    // may still be installed (a clear makes earlier builds stale).
    std::shared_ptr<const LayerRuns> m_layerRuns;
    IDirect3DVertexBuffer9* m_layerBuffer = nullptr;
    uint64_t m_layerGeneration = 0;
};
