#include "EmbeddedView.h"

#include <dlfcn.h>

#include <cstdio>

#include <objbase.h>
#include <ocidl.h>
#include <oleidl.h>
#include <quillet/QuilletLib.h>
#include <windows.h>

#include <NativeEmbedding.h>

#include "EmbedErrors.h"

namespace embed {

namespace {

// The control's module is installed beside this library.
std::string ControlModulePath() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&ControlModulePath), &info) || !info.dli_fname) return "libquillet.so";
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "libquillet.so";
}

}  // namespace

std::unique_ptr<EmbeddedView> EmbeddedView::CreateX11(unsigned long x11Window, std::string* error) {
    std::unique_ptr<EmbeddedView> view(new EmbeddedView());
    view->m_parent = CreateX11ParentWindow(x11Window);
    if (!view->m_parent) {
        char text[128];
        std::snprintf(text, sizeof(text), "X11 window 0x%lx cannot be used (no X display, or no such window)",
                      x11Window);
        *error = text;
        return nullptr;
    }
    RECT client{};
    GetClientRect(view->m_parent, &client);
    if (!view->Activate(client.right, client.bottom, error)) return nullptr;
    return view;
}

std::unique_ptr<EmbeddedView> EmbeddedView::CreateOffscreen(int width, int height, quillet_frame_cb onFrame,
                                                            void* user, std::string* error) {
    std::unique_ptr<EmbeddedView> view(new EmbeddedView());
    view->m_offscreen = true;
    view->m_frameCallback = onFrame;
    view->m_frameUser = user;
    view->m_parent = CreateOffscreenParentWindow(width, height, &EmbeddedView::OnFrame, view.get());
    if (!view->m_parent) {
        *error = "the offscreen window cannot be made";
        return nullptr;
    }
    if (!view->Activate(width, height, error)) return nullptr;
    return view;
}

bool EmbeddedView::Activate(int width, int height, std::string* error) {
    const HRESULT made = CoCreateInstance(CLSID_QuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                          reinterpret_cast<void**>(&m_ctrl));
    if (made == REGDB_E_CLASSNOTREG) {
        *error = "module not registered: run regsvr " + ControlModulePath();
        return false;
    }
    if (FAILED(made)) {
        *error = "the control cannot be created (" + HresultText(made) + ")";
        return false;
    }
    m_place = RECT{0, 0, width, height};
    if (FAILED(m_site.ActivateControl(m_ctrl, m_parent, m_place))) {
        *error = "the control cannot be activated in place";
        return false;
    }
    CComPtr<IConnectionPointContainer> points;
    if (FAILED(m_ctrl->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&points))) ||
        FAILED(points->FindConnectionPoint(DIID__IQuilletCtrlEvents, &m_point)) ||
        FAILED(m_point->Advise(&m_sink, &m_cookie))) {
        *error = "the control's events cannot be connected";
        return false;
    }
    return true;
}

EmbeddedView::~EmbeddedView() {
    if (m_point) {
        if (m_cookie) m_point->Unadvise(m_cookie);
        m_point.Release();
    }
    if (m_ctrl) {
        ContainerSiteImpl::CloseControl(m_ctrl);
        m_ctrl.Release();
    }
    if (m_parent) DestroyWindow(m_parent);
}

MethodResult EmbeddedView::Call(const std::string& method, const std::vector<std::string>& args) {
    return CallMethod(m_ctrl, method, args);
}

void EmbeddedView::Place(int width, int height) {
    if (m_place.right == width && m_place.bottom == height) return;
    m_place = RECT{0, 0, width, height};
    m_site.SetPlace(m_parent, m_place);
    CComPtr<IOleInPlaceObject> inPlace;
    if (SUCCEEDED(m_ctrl->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))))
        inPlace->SetObjectRects(&m_place, &m_place);
}

int EmbeddedView::Resize(int width, int height) {
    if (!ResizeOffscreenParentWindow(m_parent, width, height)) return -1;
    Place(width, height);
    return 0;
}

int EmbeddedView::Pointer(int kind, int x, int y) {
    static const int kNativeKinds[] = {NATIVE_POINTER_MOVE,   NATIVE_POINTER_DOWN,       NATIVE_POINTER_UP,
                                       NATIVE_POINTER_DOUBLE, NATIVE_POINTER_LEAVE,      NATIVE_POINTER_RIGHT_DOWN,
                                       NATIVE_POINTER_RIGHT_UP};
    return InjectParentPointer(m_parent, kNativeKinds[kind], x, y) ? 0 : -1;
}

int EmbeddedView::Wheel(int x, int y, int notches) { return InjectParentWheel(m_parent, x, y, notches) ? 0 : -1; }

void EmbeddedView::FollowParent() {
    RECT client{};
    if (GetClientRect(m_parent, &client)) Place(client.right, client.bottom);
}

void EmbeddedView::Silence() {
    m_sink.SetCallback(nullptr, nullptr);
    m_frameCallback = nullptr;
}

void EmbeddedView::Wake() const { PostMessageW(m_parent, WM_NULL, 0, 0); }

void EmbeddedView::OnFrame(void* user, const unsigned char* bgra, int stride, int width, int height, int dirtyX,
                           int dirtyY, int dirtyW, int dirtyH) {
    auto* view = static_cast<EmbeddedView*>(user);
    if (!view->m_frameCallback) return;
    ++view->m_framesInProgress;
    view->m_frameCallback(view->m_frameUser, bgra, stride, width, height, dirtyX, dirtyY, dirtyW, dirtyH);
    --view->m_framesInProgress;
}

}  // namespace embed
