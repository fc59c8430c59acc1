#include "QuilletCtrlImpl.h"

#include "QuilletResourceIds.h"

namespace {

// One constant feeds both the registry script and MiscStatus, so a container reads the same flags
// from either.
constexpr DWORD kMiscStatus = OLEMISC_RECOMPOSEONRESIZE | OLEMISC_CANTLINKINSIDE | OLEMISC_INSIDEOUT |
                              OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST;

}  // namespace

// Refuses a call from a thread outside the object's apartment.
#define QUILLET_CHECK_APARTMENT()                \
    do {                                         \
        HRESULT apartment = CheckApartment();    \
        if (FAILED(apartment)) return apartment; \
    } while (0)

QuilletCtrlImpl::QuilletCtrlImpl() : m_ctrl(std::make_unique<CQuilletCtrl>(IControlFactory::CreateDefault())) {
    // Rules out windowless activation: the video needs a window handle of its own.
    m_bWindowOnly = true;
    m_ctrl->Advise(this);
}

QuilletCtrlImpl::~QuilletCtrlImpl() {
    // The window goes first: its destruction ends any run, which may still
    // fire through the connection point.
    CComControlBase::InPlaceDeactivate(*this);
    // Destroyed while the connection point base still exists, because the control was given this
    // object as its event receiver.
    m_ctrl.reset();
}

HRESULT WINAPI QuilletCtrlImpl::UpdateRegistry(BOOL doRegister) {
    // The function's own address identifies the module whose resources hold the script; the pairs
    // below fill in the script's placeholders.
    return AtlUpdateRegistryFromResource(AtlModuleOf(reinterpret_cast<const void*>(&QuilletCtrlImpl::UpdateRegistry)),
                                         IDR_QUILLETCTRL, doRegister,
                                         {{u"CLSID", AtlGuidText(CLSID_QuilletCtrl)},
                                          {u"LIBID", AtlGuidText(LIBID_QuilletLib)},
                                          {u"OLEMISC", AtlNumberText(kMiscStatus)}});
}

DWORD QuilletCtrlImpl::MiscStatus() { return kMiscStatus; }

HRESULT QuilletCtrlImpl::PushParameter(BSTR strKey, BSTR strValue) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->PushParameter(strKey, strValue);
}
HRESULT QuilletCtrlImpl::RealPlay() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->RealPlay();
}
HRESULT QuilletCtrlImpl::StopRealPlay() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->StopRealPlay();
}
HRESULT QuilletCtrlImpl::PlayBack() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->PlayBack();
}
HRESULT QuilletCtrlImpl::StopPlayBack() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->StopPlayBack();
}
HRESULT QuilletCtrlImpl::PlayVod() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->PlayVod();
}
HRESULT QuilletCtrlImpl::StopPlayVod() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->StopPlayVod();
}
HRESULT QuilletCtrlImpl::VideoWidth(LONG* width) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->VideoWidth(width);
}
HRESULT QuilletCtrlImpl::VideoHeight(LONG* height) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->VideoHeight(height);
}
HRESULT QuilletCtrlImpl::DrawRect1() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->DrawRect1();
}
HRESULT QuilletCtrlImpl::DrawRect() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->DrawRect();
}
HRESULT QuilletCtrlImpl::DrawPolygon() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->DrawPolygon();
}
HRESULT QuilletCtrlImpl::StopDraw() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->StopDraw();
}
HRESULT QuilletCtrlImpl::ClearShape() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->ClearShape();
}
HRESULT QuilletCtrlImpl::PushMultiShape(BSTR strValue) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->PushMultiShape(strValue);
}
HRESULT QuilletCtrlImpl::GetVersion(BSTR* strValue) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->GetVersion(strValue);
}
HRESULT QuilletCtrlImpl::SetPlaySpeed(LONG step) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->SetPlaySpeed(step);
}
HRESULT QuilletCtrlImpl::GetPlaySpeed(LONG* step) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->GetPlaySpeed(step);
}
HRESULT QuilletCtrlImpl::StepFrame() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->StepFrame();
}
HRESULT QuilletCtrlImpl::StepFrameBack() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->StepFrameBack();
}
HRESULT QuilletCtrlImpl::SeekTo(LONG positionMs) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->SeekTo(positionMs);
}
HRESULT QuilletCtrlImpl::SeekToTime(BSTR wallClock) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->SeekToTime(wallClock);
}

HRESULT QuilletCtrlImpl::CapturePicture(BSTR path) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->CapturePicture(path);
}

HRESULT QuilletCtrlImpl::StartRecord(BSTR path) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->StartRecord(path);
}
HRESULT QuilletCtrlImpl::StopRecord() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->StopRecord();
}

HRESULT QuilletCtrlImpl::SetZoomMode(LONG mode) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->SetZoomMode(mode);
}
HRESULT QuilletCtrlImpl::ResetZoom() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->ResetZoom();
}
HRESULT QuilletCtrlImpl::SetAspectMode(LONG mode) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->SetAspectMode(mode);
}

HRESULT QuilletCtrlImpl::OpenSound() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->OpenSound();
}
HRESULT QuilletCtrlImpl::CloseSound() {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->CloseSound();
}
HRESULT QuilletCtrlImpl::SetVolume(LONG volume) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->SetVolume(volume);
}
HRESULT QuilletCtrlImpl::GetVolume(LONG* volume) {
    QUILLET_CHECK_APARTMENT();
    return m_ctrl->GetVolume(volume);
}

HRESULT QuilletCtrlImpl::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IID_IQuilletCtrl ? S_OK : S_FALSE; }

// The window belongs to m_ctrl; ControlWindow asks it for the handle each time, so no second copy
// has to be kept in step.
HWND QuilletCtrlImpl::CreateControlWindow(HWND parent, const RECT& position) {
    return m_ctrl->CreateControlWindow(parent, position);
}

void QuilletCtrlImpl::DestroyControlWindow() { m_ctrl->DestroyControlWindow(); }

HWND QuilletCtrlImpl::ControlWindow() const { return m_ctrl->GetHwnd(); }

HRESULT QuilletCtrlImpl::OnDraw(HDC, const RECT&) { return S_OK; }

// Reached from m_ctrl through the receiver set in the constructor. Sinks run before this returns,
// so a container's handler may call back into the control in the middle of the operation that
// raised the event.
HRESULT QuilletCtrlImpl::EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) {
    return Fire_EventAction(eventType, eventValue, eventDesc);
}
