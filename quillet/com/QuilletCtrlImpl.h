#pragma once
// The control's COM class: the coclass QuilletCtrl with its dual
// interface IQuilletCtrl, the event connection point and the OLE control
// interfaces of the framework. It owns the control object (CQuilletCtrl)
// for its whole life and forwards every IQuilletCtrl method to it; the
// control's EventAction events go out through the connection point.
//
// Threads: apartment-threaded. Every call must come from the thread that
// made the object (others get RPC_E_WRONG_THREAD); that thread also owns the
// control window, made at in-place activation and destroyed at deactivation
// or release.
#include <memory>

#include <atlctl.h>

#include <quillet/QuilletLib.h>

#include "CQuilletCtrl.h"
#include "QuilletCtrlEventsPoint.h"

class ATL_NO_VTABLE QuilletCtrlImpl
    : public CComObjectRootEx<CComSingleThreadModel>,
      public IDispatchImpl<QuilletCtrlImpl, IQuilletCtrl, &IID_IQuilletCtrl>,
      public IOleControlImpl<QuilletCtrlImpl>,
      public IOleObjectImpl<QuilletCtrlImpl>,
      public IOleInPlaceActiveObjectImpl<QuilletCtrlImpl>,
      public IViewObjectExImpl<QuilletCtrlImpl>,
      public IOleInPlaceObjectWindowlessImpl<QuilletCtrlImpl>,
      public ISupportErrorInfo,
      public IConnectionPointContainerImpl<QuilletCtrlImpl>,
      public QuilletCtrlEventsPoint<QuilletCtrlImpl>,
      public IPersistStreamInitImpl<QuilletCtrlImpl>,
      public IPersistStorageImpl<QuilletCtrlImpl>,
      public ISpecifyPropertyPagesImpl<QuilletCtrlImpl>,
      public IQuickActivateImpl<QuilletCtrlImpl>,
      public IDataObjectImpl<QuilletCtrlImpl>,
      public IProvideClassInfo2Impl<QuilletCtrlImpl, &CLSID_QuilletCtrl, &DIID__IQuilletCtrlEvents>,
      public CComCoClass<QuilletCtrlImpl, &CLSID_QuilletCtrl>,
      public CComControl<QuilletCtrlImpl>,
      private QuilletCtrlEventsCallback {
public:
    QuilletCtrlImpl();
    ~QuilletCtrlImpl() override;

    static HRESULT WINAPI UpdateRegistry(BOOL doRegister);
    // OLEMISC_RECOMPOSEONRESIZE | CANTLINKINSIDE | INSIDEOUT |
    // ACTIVATEWHENVISIBLE | SETCLIENTSITEFIRST (131473).
    static DWORD MiscStatus();
    static const IID& DefaultSourceIid() { return DIID__IQuilletCtrlEvents; }

    BEGIN_COM_MAP(QuilletCtrlImpl)
    COM_INTERFACE_ENTRY(IQuilletCtrl)
    COM_INTERFACE_ENTRY2(IDispatch, IQuilletCtrl)
    COM_INTERFACE_ENTRY(IViewObjectEx)
    COM_INTERFACE_ENTRY_IID(IID_IViewObject2, IViewObjectEx)
    COM_INTERFACE_ENTRY_IID(IID_IViewObject, IViewObjectEx)
    COM_INTERFACE_ENTRY(IOleInPlaceObjectWindowless)
    COM_INTERFACE_ENTRY_IID(IID_IOleInPlaceObject, IOleInPlaceObjectWindowless)
    COM_INTERFACE_ENTRY_IID(IID_IOleWindow, IOleInPlaceObjectWindowless)
    COM_INTERFACE_ENTRY(IOleInPlaceActiveObject)
    COM_INTERFACE_ENTRY(IOleControl)
    COM_INTERFACE_ENTRY(IOleObject)
    COM_INTERFACE_ENTRY(IPersistStreamInit)
    COM_INTERFACE_ENTRY2(IPersist, IPersistStreamInit)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    COM_INTERFACE_ENTRY(ISpecifyPropertyPages)
    COM_INTERFACE_ENTRY(IQuickActivate)
    COM_INTERFACE_ENTRY(IPersistStorage)
    COM_INTERFACE_ENTRY(IDataObject)
    COM_INTERFACE_ENTRY(IProvideClassInfo)
    COM_INTERFACE_ENTRY(IProvideClassInfo2)
    END_COM_MAP()

    BEGIN_CONNECTION_POINT_MAP(QuilletCtrlImpl)
    CONNECTION_POINT_ENTRY(DIID__IQuilletCtrlEvents)
    END_CONNECTION_POINT_MAP()

    // IQuilletCtrl: the control's methods (S_OK or S_FALSE).
    HRESULT STDMETHODCALLTYPE PushParameter(BSTR strKey, BSTR strValue) override;
    HRESULT STDMETHODCALLTYPE RealPlay() override;
    HRESULT STDMETHODCALLTYPE StopRealPlay() override;
    HRESULT STDMETHODCALLTYPE PlayBack() override;
    HRESULT STDMETHODCALLTYPE StopPlayBack() override;
    HRESULT STDMETHODCALLTYPE PlayVod() override;
    HRESULT STDMETHODCALLTYPE StopPlayVod() override;
    HRESULT STDMETHODCALLTYPE VideoWidth(LONG* width) override;
    HRESULT STDMETHODCALLTYPE VideoHeight(LONG* height) override;
    HRESULT STDMETHODCALLTYPE DrawRect1() override;
    HRESULT STDMETHODCALLTYPE DrawRect() override;
    HRESULT STDMETHODCALLTYPE DrawPolygon() override;
    HRESULT STDMETHODCALLTYPE StopDraw() override;
    HRESULT STDMETHODCALLTYPE ClearShape() override;
    HRESULT STDMETHODCALLTYPE PushMultiShape(BSTR strValue) override;
    HRESULT STDMETHODCALLTYPE GetVersion(BSTR* strValue) override;
    HRESULT STDMETHODCALLTYPE CapturePicture(BSTR path) override;
    HRESULT STDMETHODCALLTYPE StartRecord(BSTR path) override;
    HRESULT STDMETHODCALLTYPE StopRecord() override;
    HRESULT STDMETHODCALLTYPE SetZoomMode(LONG mode) override;
    HRESULT STDMETHODCALLTYPE ResetZoom() override;
    HRESULT STDMETHODCALLTYPE SetAspectMode(LONG mode) override;
    HRESULT STDMETHODCALLTYPE SetPlaySpeed(LONG step) override;
    HRESULT STDMETHODCALLTYPE GetPlaySpeed(LONG* step) override;
    HRESULT STDMETHODCALLTYPE StepFrame() override;
    HRESULT STDMETHODCALLTYPE StepFrameBack() override;
    HRESULT STDMETHODCALLTYPE SeekTo(LONG positionMs) override;
    HRESULT STDMETHODCALLTYPE SeekToTime(BSTR wallClock) override;
    HRESULT STDMETHODCALLTYPE OpenSound() override;
    HRESULT STDMETHODCALLTYPE CloseSound() override;
    HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) override;
    HRESULT STDMETHODCALLTYPE GetVolume(LONG* volume) override;

    // ISupportErrorInfo: S_OK for IQuilletCtrl, S_FALSE for any other.
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;

    // The framework's hooks: the control window and its drawing.
    HWND CreateControlWindow(HWND parent, const RECT& position);
    void DestroyControlWindow();
    HWND ControlWindow() const;
    // Draws nothing: the video window paints everything visible.
    HRESULT OnDraw(HDC dc, const RECT& bounds);

private:
    HRESULT STDMETHODCALLTYPE EventAction(LONG eventType, LONG eventValue, BSTR eventDesc) override;

    std::unique_ptr<CQuilletCtrl> m_ctrl;
};
