#pragma once
// Paints decoded I420 pictures, and overlay line strips on top of them, into
// a window with Direct3D 9: the picture goes into an off-screen YV12 surface
// at its own size, and every presentation stretches that surface over the
// client area (the device converts and scales) and draws the overlay.
//
// Owned by value by an adapter. RenderFrame runs on the decoder's thread,
// everything else on the control's thread; every public operation holds
// m_lock for its whole run, so a picture is never copied or presented while
// the overlay, the window size or the device changes. The lock is recursive
// because the internal re-creation runs ReleaseD3d and InitD3d inside it.
#include <boost/thread/recursive_mutex.hpp>
#include <vector>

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
    // Presents the last picture again, re-creating the device first when the
    // client size changed (the picture survives the re-creation).
    int Redraw();

    // Overlay, in picture pixels. SetDrawingLine shows the open line being
    // drawn (an empty list takes it off the screen and answers -1); AddShape
    // adds a finished shape, drawn as an open strip through its points.
    int SetDrawingLine(const PointList& points);
    int AddShape(const PointList& points);
    void ClearShapes();

private:
    friend struct Direct3d9RenderInspector;  // tests read the device and set the scale mode

    struct Vertex {
        float x, y, z, rhw;
        DWORD colour;
    };

    int ResetD3d(int width, int height);
    int CreateSurface(D3DFORMAT format);
    int CheckWindowSize(int width, int height);
    int EnsureSurface(int width, int height);
    // The off-screen surface's size: the picture's, rounded up to even for
    // YV12.
    int SurfaceWidth() const;
    int SurfaceHeight() const;
    void DrawAndPresent();
    void FitRect(RECT& source, RECT& destination) const;
    void MapPoint(const POINT& point, float* x, float* y) const;
    void RebuildVertexBuffers();
    // A filled vertex buffer carrying its vertex count as private data; null
    // when it could not be made (that line or shape is then not drawn).
    IDirect3DVertexBuffer9* BuildVertexBuffer(const PointList& points, DWORD colour) const;
    void DrawStrip(IDirect3DVertexBuffer9* buffer);
    void ReleaseLineBuffer();
    void ReleaseShapeBuffers();

    boost::recursive_mutex m_lock;
    HWND m_hwnd = nullptr;
    // 0 stretches over the client area, 1 fits with the picture's aspect
    // ratio, 2 fills by cropping. The control uses 0 only.
    int m_scaleMode = 0;
    RECT m_clientRect = {0, 0, 0, 0};
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    IDirect3D9* m_d3d = nullptr;
    IDirect3DDevice9* m_device = nullptr;
    IDirect3DSurface9* m_surface = nullptr;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    PointList m_linePoints;
    IDirect3DVertexBuffer9* m_lineBuffer = nullptr;
    std::vector<PointList> m_shapes;
    std::vector<IDirect3DVertexBuffer9*> m_shapeBuffers;
};
