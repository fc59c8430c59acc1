// The control as a container meets it: created by its class id through the
// registry in a process that has not loaded the module, answered through
// its interface map, scripted through IDispatch by name, activated in place
// in a host window, firing EventAction into sinks, and unloaded again.
#include <objsafe.h>

#include <thread>

#include "ComTestHost.h"
#include "VirtualScreen.h"

using namespace comtest;

namespace {

// Three seconds of plain red at 25 fps make 75 frames with a key frame each second. That is long
// enough to sample the screen during play and short enough to wait for the clip's own end.
std::string RedClip() {
    return testsupport::CachedClip("com_red_3s.mp4",
                                   "-f lavfi -i color=c=red:s=160x120:r=25:d=3 -c:v libx264 -g 25 -bf 0 "
                                   "-pix_fmt yuv420p");
}

// The module's export, looked up in the loaded module.
template <typename Function>
Function ModuleExport(const char* name) {
    // RTLD_NOLOAD finds the module only if it is already in the process, so the lookup cannot load
    // it and upset a test about unloading; when it is not loaded, the caller gets null.
    void* handle = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    auto function = reinterpret_cast<Function>(dlsym(handle, name));
    // This gives back the reference that dlopen took. The returned pointer therefore does not keep
    // the module loaded and may be called only while something else does.
    dlclose(handle);
    return function;
}

// SetUp creates the control but does not activate it, so a test that needs a window or the site
// calls Activate itself. TearDown also runs after a failed SetUp or a failed test body, hence the
// null check in Deactivate.
class ComControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registration comes first because CoCreateInstance finds the module through the class
        // id's registry entry.
        ASSERT_EQ(0, RunRegsvr({"/s", ModulePath()}));
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_QuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IQuilletCtrl,
                                         reinterpret_cast<void**>(&ctrl)));
    }
    void TearDown() override {
        // The order matters: closing needs a living control, the release then drops the fixture's
        // reference, and only after that can the module count as unused.
        Deactivate();
        ctrl.Release();
        CoFreeUnusedLibraries();
    }

    // Activates the control in place in the host window; its window.
    HWND Activate() {
        // The checks in the helpers that return a value are EXPECTs, because gtest's ASSERT macros
        // return void.
        CComPtr<IOleObject> object;
        EXPECT_EQ(S_OK, ctrl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)));
        // The site is set before the verb, since in-place activation works through the client
        // site. The rectangle below has the same 320 by 240 size as the fixture's site.
        EXPECT_EQ(S_OK, object->SetClientSite(&site));
        RECT position{0, 0, 320, 240};
        EXPECT_EQ(S_OK, object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, &site, 0, site.Window(), &position));
        HeadlessDesktop::PumpMessages();
        CComPtr<IOleInPlaceObject> inPlace;
        EXPECT_EQ(S_OK, ctrl->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)));
        HWND window = nullptr;
        EXPECT_EQ(S_OK, inPlace->GetWindow(&window));
        return window;
    }
    // This may run twice for one test, once in the body and again in TearDown, or with no control
    // left after a test has released it. Close goes first, while the control still has its site to
    // tell about the deactivation; clearing the site then ends the control's hold on it.
    void Deactivate() {
        if (!ctrl) return;
        CComPtr<IOleObject> object;
        if (FAILED(ctrl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)))) return;
        object->Close(OLECLOSE_NOSAVE);
        object->SetClientSite(nullptr);
        HeadlessDesktop::PumpMessages();
    }
    // Connects a sink to the event connection point; its cookie.
    DWORD Connect(IUnknown* sink) {
        // The container and the point are released on return, but the connection stays until the
        // cookie is handed to Disconnect. A sink that lives in a test body must be disconnected
        // there, because the control outlives it.
        CComPtr<IConnectionPointContainer> container;
        EXPECT_EQ(S_OK, ctrl->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
        CComPtr<IConnectionPoint> point;
        EXPECT_EQ(S_OK, container->FindConnectionPoint(DIID__IQuilletCtrlEvents, &point));
        DWORD cookie = 0;
        EXPECT_EQ(S_OK, point->Advise(sink, &cookie));
        return cookie;
    }
    // Returns what Unadvise answers, so a test can also check the refusal of a cookie that is no
    // longer connected.
    HRESULT Disconnect(DWORD cookie) {
        CComPtr<IConnectionPointContainer> container;
        ctrl->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
        CComPtr<IConnectionPoint> point;
        container->FindConnectionPoint(DIID__IQuilletCtrlEvents, &point);
        return point->Unadvise(cookie);
    }

    // Members are destroyed in reverse order: the control's pointer goes before the sink and site
    // it may refer to, and the apartment is left only after all three.
    RegistryRoot root;
    Apartment apartment;
    HostSite site{320, 240};
    EventSink sink;
    CComPtr<IQuilletCtrl> ctrl;
};

// A plain TEST, because the fixture would enter an apartment and create the control before the
// body runs, and the first check here needs a thread that has done neither.
TEST(ComCreation, ByClassIdThroughTheRegistryInAFreshProcess) {
    RegistryRoot root;
    ASSERT_EQ(0, RunRegsvr({"/s", ModulePath()}));
    // ctest runs each test in a process of its own, which has not loaded the
    // module; run together with others, the module may be in already.
    const bool fresh = !ModuleLoaded();
    IUnknown* object = nullptr;
    // This has to stay above the Apartment: the thread has not initialised COM yet, and creation
    // must be refused even though the class is registered.
    EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_QuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                    reinterpret_cast<void**>(&object)));
    Apartment apartment;
    // An interface id serves as a well-formed GUID under which no class is registered.
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(IID_IQuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                                    reinterpret_cast<void**>(&object)));
    IQuilletCtrl* ctrl = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_QuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IQuilletCtrl,
                                     reinterpret_cast<void**>(&ctrl)));
    EXPECT_TRUE(ModuleLoaded()) << (fresh ? "loaded through the registry" : "still loaded");
    BSTR version = nullptr;
    EXPECT_EQ(S_OK, ctrl->GetVersion(&version));
    // The left side is a u16string, so the text is compared and not the pointers. The caller owns
    // the returned string and frees it.
    EXPECT_EQ(std::u16string(u"1.0.10.20200908"), version);
    SysFreeString(version);
    ctrl->Release();
    CoFreeUnusedLibraries();
    // The module may be created from again after it was let go.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_QuilletCtrl, nullptr, CLSCTX_INPROC_SERVER, IID_IQuilletCtrl,
                                     reinterpret_cast<void**>(&ctrl)));
    ctrl->Release();
}

TEST_F(ComControlTest, InterfaceMapAnswersEachInterfaceWithOneIdentity) {
    const IID* answered[] = {&IID_IQuilletCtrl,
                             &IID_IDispatch,
                             &IID_IViewObjectEx,
                             &IID_IViewObject2,
                             &IID_IViewObject,
                             &IID_IOleInPlaceObjectWindowless,
                             &IID_IOleInPlaceObject,
                             &IID_IOleWindow,
                             &IID_IOleInPlaceActiveObject,
                             &IID_IOleControl,
                             &IID_IOleObject,
                             &IID_IPersistStreamInit,
                             &IID_IPersist,
                             &IID_ISupportErrorInfo,
                             &IID_IConnectionPointContainer,
                             &IID_ISpecifyPropertyPages,
                             &IID_IQuickActivate,
                             &IID_IPersistStorage,
                             &IID_IDataObject,
                             &IID_IProvideClassInfo,
                             &IID_IProvideClassInfo2};
    // COM identity: asking for IUnknown through whichever interface must give the same pointer, so
    // the loop goes out through each interface, comes back to IUnknown and compares the raw
    // pointers.
    CComPtr<IUnknown> identity;
    ASSERT_EQ(S_OK, ctrl->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
    for (const IID* iid : answered) {
        CComPtr<IUnknown> answer;
        ASSERT_EQ(S_OK, ctrl->QueryInterface(*iid, reinterpret_cast<void**>(&answer))) << GuidText(*iid).size();
        CComPtr<IUnknown> back;
        ASSERT_EQ(S_OK, answer->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&back)));
        EXPECT_EQ(identity.p, back.p);
    }
    // The pointer starts as a non-null dummy, so finding null afterwards proves that a refused
    // query clears its output.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, ctrl->QueryInterface(IID_IObjectSafety, &none));
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(E_NOINTERFACE, ctrl->QueryInterface(IID_IClassFactory, &none));

    CComPtr<ISupportErrorInfo> errors;
    ASSERT_EQ(S_OK, ctrl->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&errors)));
    EXPECT_EQ(S_OK, errors->InterfaceSupportsErrorInfo(IID_IQuilletCtrl));
    // S_FALSE is the interface's "no" but still a success code, so these checks compare exact
    // values; SUCCEEDED would accept both answers.
    EXPECT_EQ(S_FALSE, errors->InterfaceSupportsErrorInfo(IID_IDispatch));
    EXPECT_EQ(S_FALSE, errors->InterfaceSupportsErrorInfo(IID_IOleObject));

    CComPtr<IProvideClassInfo2> classInfo;
    ASSERT_EQ(S_OK, ctrl->QueryInterface(IID_IProvideClassInfo2, reinterpret_cast<void**>(&classInfo)));
    GUID source{};
    // Containers use this answer to learn which event interface to connect to, so it must be the
    // same id that Connect looks up.
    EXPECT_EQ(S_OK, classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
    EXPECT_EQ(DIID__IQuilletCtrlEvents, source);
    CComPtr<ITypeInfo> coclass;
    ASSERT_EQ(S_OK, classInfo->GetClassInfo(&coclass));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, coclass->GetTypeAttr(&attr));
    EXPECT_EQ(CLSID_QuilletCtrl, attr->guid);
    EXPECT_EQ(TKIND_COCLASS, attr->typekind);
    EXPECT_EQ(TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL, attr->wTypeFlags);
    coclass->ReleaseTypeAttr(attr);

    CComPtr<IOleObject> object;
    ASSERT_EQ(S_OK, ctrl->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object)));
    DWORD misc = 0;
    EXPECT_EQ(S_OK, object->GetMiscStatus(DVASPECT_CONTENT, &misc));
    // The whole value is compared, so a single status bit added or dropped fails here.
    EXPECT_EQ(131473u, misc);

    // One connection point, for the event interface.
    CComPtr<IConnectionPointContainer> container;
    ASSERT_EQ(S_OK, ctrl->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)));
    CComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(S_OK, container->EnumConnectionPoints(&points));
    IConnectionPoint* found[2] = {};
    ULONG fetched = 0;
    // Two are asked for where one is expected: S_FALSE with a count of 1 proves there is no second
    // point, while asking for one alone would answer S_OK either way.
    EXPECT_EQ(S_FALSE, points->Next(2, found, &fetched));
    ASSERT_EQ(1u, fetched);
    IID outgoing{};
    found[0]->GetConnectionInterface(&outgoing);
    EXPECT_EQ(DIID__IQuilletCtrlEvents, outgoing);
    // Next hands out counted references, and a raw array does not release them.
    found[0]->Release();
    CComPtr<IConnectionPoint> other;
    EXPECT_EQ(CONNECT_E_NOCONNECTION, container->FindConnectionPoint(IID_IDispatch, &other));
}

// An outer object that aggregates the control and counts its own references.
class Outer : public IUnknown {
public:
    // Answers IUnknown with itself, which makes it the identity of the whole aggregate, and
    // forwards other ids to the inner unknown. Before inner is set there is nothing to forward to.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (riid == IID_IUnknown) {
            AddRef();
            *object = this;
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, object) : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return m_count.Add(); }
    // Dropping the last reference deletes nothing, since the test keeps this object on its stack;
    // the count is there only to be read.
    ULONG STDMETHODCALLTYPE Release() override { return m_count.Drop(); }
    ULONG References() const { return m_count.References(); }
    // Not a counted reference: the test owns the inner object, sets this after creation and clears
    // it before the final release.
    IUnknown* inner = nullptr;

private:
    Counted m_count;
};

TEST_F(ComControlTest, AggregatedControlDelegatesToItsOuterObject) {
    Outer outer;
    IUnknown* inner = nullptr;
    // With an outer object only IUnknown may be requested. What comes back is the control's own
    // inner unknown, whose references do not reach the outer count.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_QuilletCtrl, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(&inner)));
    outer.inner = inner;
    IQuilletCtrl* aggregated = nullptr;
    ASSERT_EQ(S_OK, inner->QueryInterface(IID_IQuilletCtrl, reinterpret_cast<void**>(&aggregated)));
    // The outer count goes from 0 to 1 with this query, to 2 with the identity query, back to 1
    // when identity is released and to 0 when aggregated is.
    EXPECT_EQ(1u, outer.References()) << "the interface's reference belongs to the outer object";
    IUnknown* identity = nullptr;
    ASSERT_EQ(S_OK, aggregated->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
    EXPECT_EQ(&outer, identity);
    identity->Release();
    BSTR version = nullptr;
    EXPECT_EQ(S_OK, aggregated->GetVersion(&version));
    SysFreeString(version);
    aggregated->Release();
    EXPECT_EQ(0u, outer.References());
    // Cleared before the release below destroys the control, so the outer object cannot forward a
    // query to it. The 0 that Release returns shows that the creation reference was the last.
    outer.inner = nullptr;
    EXPECT_EQ(0u, inner->Release());

    // An aggregated object is only handed out as its inner unknown.
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_QuilletCtrl, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    void* refused = nullptr;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, factory->CreateInstance(&outer, IID_IQuilletCtrl, &refused));
}

TEST_F(ComControlTest, ModuleStaysWhileAnObjectOrALockLives) {
    // The export is asked directly because CoFreeUnusedLibraries returns nothing to check.
    auto canUnloadNow = ModuleExport<LPFNCANUNLOADNOW>("DllCanUnloadNow");
    ASSERT_NE(nullptr, canUnloadNow);
    EXPECT_EQ(S_FALSE, canUnloadNow()) << "the control lives";
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_QuilletCtrl, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(S_OK, factory->LockServer(TRUE));
    // The factory and the control both go before the next check, so that only the lock is left to
    // explain S_FALSE. With ctrl empty, TearDown has nothing to deactivate.
    factory.Release();
    ctrl.Release();
    EXPECT_EQ(S_FALSE, canUnloadNow()) << "a server lock holds it";
    CoFreeUnusedLibraries();
    EXPECT_TRUE(ModuleLoaded());
    // The lock belongs to the module and not to the factory that took it, so a newly fetched
    // factory can undo it.
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_QuilletCtrl, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                     reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(S_OK, factory->LockServer(FALSE));
    factory.Release();
    EXPECT_EQ(S_OK, canUnloadNow());
}

TEST_F(ComControlTest, CallsFromAnotherApartmentAreRefused) {
    // The results start as S_OK, so a call that never ran would fail the checks. They are read
    // only after join, when the other thread has finished writing.
    HRESULT direct = S_OK;
    HRESULT dispatched = S_OK;
    HRESULT names = S_OK;
    // The raw pointer crosses to the other thread without marshalling. A marshalled one would
    // carry the calls back to the owner thread, and the control's own thread check would not be
    // reached.
    IQuilletCtrl* shared = ctrl;
    std::thread other([&] {
        Apartment own;
        BSTR key = SysAllocString(u"url");
        direct = shared->PushParameter(key, key);
        SysFreeString(key);
        DISPID dispid = 0;
        LPOLESTR name[] = {const_cast<LPOLESTR>(u"StopPlayVod")};
        names = shared->GetIDsOfNames(IID_NULL, name, 1, LOCALE_USER_DEFAULT, &dispid);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // The id 7 is StopPlayVod's, written out because looking up the name is refused on this
        // thread too.
        dispatched =
            shared->Invoke(7, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
    });
    other.join();
    EXPECT_EQ(RPC_E_WRONG_THREAD, direct);
    EXPECT_EQ(RPC_E_WRONG_THREAD, names);
    EXPECT_EQ(RPC_E_WRONG_THREAD, dispatched);
    EXPECT_EQ(7, DispidOf(ctrl, u"StopPlayVod")) << "the owner thread is still served";
}

TEST_F(ComControlTest, EveryMethodIsReachedByNameThroughIDispatch) {
    Activate();
    Connect(&sink);
    const char16_t* methods[] = {u"PushParameter", u"RealPlay",   u"StopRealPlay",   u"PlayBack",
                                 u"StopPlayBack",  u"PlayVod",    u"StopPlayVod",    u"VideoWidth",
                                 u"VideoHeight",   u"DrawRect1",  u"DrawRect",       u"DrawPolygon",
                                 u"StopDraw",      u"ClearShape", u"PushMultiShape", u"GetVersion"};
    // Ids run from 1 in the order of the array, so id 7 is methods[6], StopPlayVod. Reordering the
    // list breaks the check.
    for (DISPID expected = 1; expected <= 16; ++expected)
        EXPECT_EQ(expected, DispidOf(ctrl, methods[expected - 1])) << expected;
    EXPECT_EQ(6, DispidOf(ctrl, u"playvod")) << "names are matched without regard to case";
    EXPECT_EQ(DISPID_UNKNOWN, DispidOf(ctrl, u"Play"));

    struct Call {
        const char16_t* name;
        int args;  // 0, 1 or 2 text arguments
        HRESULT expected;
    };
    // As an HRESULT, -1 is a failure code, so it cannot be confused with the S_OK and S_FALSE that
    // the table expects.
    const HRESULT kAnySuccess = -1;
    // Nothing plays and "devtype" is missing: the starts fail their checks
    // and the stops succeed; the shape methods answer as the facade decides
    // (kAnySuccess).
    const Call calls[] = {
        {u"PushParameter", 2, S_OK},    {u"RealPlay", 0, S_FALSE},       {u"StopRealPlay", 0, S_OK},
        {u"PlayBack", 0, S_FALSE},      {u"StopPlayBack", 0, S_OK},      {u"StopPlayVod", 0, S_OK},
        {u"DrawRect1", 0, kAnySuccess}, {u"DrawRect", 0, kAnySuccess},   {u"DrawPolygon", 0, kAnySuccess},
        {u"StopDraw", 0, kAnySuccess},  {u"ClearShape", 0, kAnySuccess}, {u"PushMultiShape", 1, kAnySuccess}};
    // PlayVod is not in this table; the last test calls it with a real clip. The failure messages
    // carry the first four letters of the name, such as "Real" for RealPlay.
    for (const Call& call : calls) {
        Variant first(u"k");
        Variant second(u"");
        std::vector<VARIANT*> args;
        if (call.args > 0) args.push_back(&first);
        if (call.args > 1) args.push_back(&second);
        const HRESULT hr = CallByName(ctrl, call.name, args);
        if (call.expected == kAnySuccess)
            EXPECT_TRUE(hr == S_OK || hr == S_FALSE) << std::string(call.name, call.name + 4);
        else
            EXPECT_EQ(call.expected, hr) << std::string(call.name, call.name + 4);
    }
    // With nothing playing the size queries answer S_FALSE but still fill in a long of 0, so a
    // script reads a number and not an empty value.
    for (const char16_t* query : {u"VideoWidth", u"VideoHeight"}) {
        Variant size;
        EXPECT_EQ(S_FALSE, CallByName(ctrl, query, {}, &size));
        EXPECT_EQ(VT_I4, size.vt);
        EXPECT_EQ(0, size.lVal);
    }
    Variant version;
    ASSERT_EQ(S_OK, CallByName(ctrl, u"GetVersion", {}, &version));
    ASSERT_EQ(VT_BSTR, version.vt);
    EXPECT_EQ(std::u16string(u"1.0.10.20200908"), version.bstrVal);
    // Events reach the sink through the message queue, so pumping comes before the checks. The
    // first expected event comes from the refused starts, the second from the stops.
    HeadlessDesktop::PumpMessages();
    EXPECT_TRUE(sink.Received({0, 0, u"parameter error"}));
    EXPECT_TRUE(sink.Received({2, 0, u"preview eof"}));

    // Arguments are checked and converted like any dispatch call's.
    Variant one(u"url");
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, CallByName(ctrl, u"PushParameter", {&one}));
    Variant number(42);
    EXPECT_EQ(S_OK, CallByName(ctrl, u"PushParameter", {&one, &number})) << "a number converts to text";
    Variant object;
    object.vt = VT_DISPATCH;
    // A null object has no default value that could be turned into text, so unlike the number
    // above it is a type mismatch.
    object.pdispVal = nullptr;
    EXPECT_EQ(DISP_E_TYPEMISMATCH, CallByName(ctrl, u"PushParameter", {&one, &object}));
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(DISP_E_MEMBERNOTFOUND,
              ctrl->Invoke(99, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr));
}

TEST_F(ComControlTest, TypeLibraryCarriesTheChineseHelpStrings) {
    const char16_t* help[] = {
        u"方法PushParameter", u"方法RealPlay",         u"方法StopRealPlay",      u"方法PlayBack",
        u"方法StopPlayBack",  u"方法PlayVod",          u"方法StopPlayVod",       u"方法VideoWidth",
        u"方法VideoHeight",   u"方法DrawRect1 画矩形", u"方法DrawRect 画四边形", u"方法DrawPolygon 画多边形",
        u"方法StopDraw",      u"方法ClearShape",       u"方法SetMultiShape",     u"方法GetVersion"};
    CComPtr<ITypeInfo> info;
    ASSERT_EQ(S_OK, ctrl->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info));
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(S_OK, info->GetTypeAttr(&attr));
    EXPECT_EQ(IID_IQuilletCtrl, attr->guid);
    EXPECT_EQ(TKIND_DISPATCH, attr->typekind);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FDUAL);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FNONEXTENSIBLE);
    EXPECT_TRUE(attr->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
    // The methods added later come after the first 16, in dispid order,
    // whose dispids and vtable slots stay as they were: a host built against
    // the older library keeps working.
    struct Added {
        const char16_t* name;
        MEMBERID dispid;
    };
    const Added added[] = {{u"CapturePicture", 17}, {u"StartRecord", 18}, {u"StopRecord", 19},
                           {u"SetZoomMode", 20},    {u"ResetZoom", 21},   {u"SetAspectMode", 22},
                           {u"SetPlaySpeed", 23},   {u"GetPlaySpeed", 24}, {u"StepFrame", 25},
                           {u"StepFrameBack", 26},  {u"SeekTo", 27},      {u"SeekToTime", 28},
                           {u"OpenSound", 29},      {u"CloseSound", 30},  {u"SetVolume", 31},
                           {u"GetVolume", 32}};
    const UINT kAdded = sizeof(added) / sizeof(added[0]);
    ASSERT_EQ(static_cast<WORD>(16 + kAdded), attr->cFuncs);
    info->ReleaseTypeAttr(attr);
    for (UINT i = 0; i < kAdded; ++i) {
        FUNCDESC* func = nullptr;
        ASSERT_EQ(S_OK, info->GetFuncDesc(16 + i, &func));
        EXPECT_EQ(added[i].dispid, func->memid);
        EXPECT_EQ(static_cast<SHORT>((7 + 16 + i) * sizeof(void*)), func->oVft);
        EXPECT_EQ(static_cast<DISPID>(added[i].dispid), DispidOf(ctrl, added[i].name));
        info->ReleaseFuncDesc(func);
    }
    for (UINT i = 0; i < 16; ++i) {
        FUNCDESC* func = nullptr;
        ASSERT_EQ(S_OK, info->GetFuncDesc(i, &func));
        EXPECT_EQ(static_cast<MEMBERID>(i + 1), func->memid);
        EXPECT_EQ(static_cast<SHORT>((7 + i) * sizeof(void*)), func->oVft) << "vtable order after IDispatch";
        BSTR doc = nullptr;
        ASSERT_EQ(S_OK, info->GetDocumentation(func->memid, nullptr, &doc, nullptr, nullptr));
        EXPECT_EQ(std::u16string(help[i]), doc ? doc : u"") << i;
        SysFreeString(doc);
        info->ReleaseFuncDesc(func);
    }
    // VideoWidth's [out, retval] long*.
    FUNCDESC* width = nullptr;
    ASSERT_EQ(S_OK, info->GetFuncDesc(7, &width));
    ASSERT_EQ(1, width->cParams);
    EXPECT_EQ(VT_PTR, width->lprgelemdescParam[0].tdesc.vt);
    EXPECT_EQ(VT_I4, width->lprgelemdescParam[0].tdesc.lptdesc->vt);
    EXPECT_EQ(PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, width->lprgelemdescParam[0].paramdesc.wParamFlags);
    info->ReleaseFuncDesc(width);

    // The registered library, and its event interface.
    CComPtr<ITypeLib> lib;
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_QuilletLib, 1, 0, LOCALE_USER_DEFAULT, &lib));
    BSTR name = nullptr;
    EXPECT_EQ(S_OK, lib->GetDocumentation(-1, &name, nullptr, nullptr, nullptr));
    EXPECT_EQ(std::u16string(u"QuilletLib"), name);
    SysFreeString(name);
    CComPtr<ITypeInfo> events;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(DIID__IQuilletCtrlEvents, &events));
    BSTR eventName = nullptr;
    BSTR eventHelp = nullptr;
    ASSERT_EQ(S_OK, events->GetDocumentation(1, &eventName, &eventHelp, nullptr, nullptr));
    EXPECT_EQ(std::u16string(u"EventAction"), eventName);
    EXPECT_EQ(std::u16string(u"事件EventAction"), eventHelp);
    SysFreeString(eventName);
    SysFreeString(eventHelp);
}

TEST_F(ComControlTest, EventReachesEverySinkInConnectionOrderPastAFailingOne) {
    Activate();
    std::vector<std::string> order;
    // Both sinks write their names to one vector, which is declared first so that it outlives
    // them. The failing sink is connected first; otherwise the second one's delivery would prove
    // nothing about going on after an error.
    EventSink failing("failing", &order);
    failing.answer = E_FAIL;
    EventSink second("second", &order);
    const DWORD first = Connect(&failing);
    const DWORD next = Connect(&second);
    // A sink on the stack starts at zero, so the one reference is the connection's.
    EXPECT_EQ(1u, failing.References()) << "the point holds each sink";
    EXPECT_EQ(1u, second.References());
    {
        // The block ends the enumerator, the point and the container before the reference counts
        // are checked again.
        CComPtr<IConnectionPointContainer> container;
        ctrl->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container));
        CComPtr<IConnectionPoint> point;
        container->FindConnectionPoint(DIID__IQuilletCtrlEvents, &point);
        CComPtr<IEnumConnections> connections;
        ASSERT_EQ(S_OK, point->EnumConnections(&connections));
        CONNECTDATA data[3] = {};
        ULONG fetched = 0;
        EXPECT_EQ(S_FALSE, connections->Next(3, data, &fetched));
        ASSERT_EQ(2u, fetched);
        EXPECT_EQ(first, data[0].dwCookie);
        EXPECT_EQ(next, data[1].dwCookie);
        // Each entry carries its own counted reference to the sink. Left unreleased, it would keep
        // the failing sink at 1 after its disconnection, where 0 is expected.
        for (ULONG i = 0; i < fetched; ++i)
            data[i].pUnk->Release();
    }
    // A stop with nothing playing still reports "preview eof", which makes it the simplest way to
    // fire an event without a clip.
    ASSERT_EQ(S_OK, ctrl->StopPlayVod());
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ((std::vector<std::string>{"failing", "second"}), order);
    EXPECT_TRUE(second.Received({2, 0, u"preview eof"}));

    EXPECT_EQ(S_OK, Disconnect(first));
    EXPECT_EQ(0u, failing.References());
    EXPECT_EQ(CONNECT_E_NOCONNECTION, Disconnect(first));
    // Emptied so that the next comparison sees only the second stop's event, which must skip the
    // disconnected sink.
    order.clear();
    ctrl->StopRealPlay();
    HeadlessDesktop::PumpMessages();
    EXPECT_EQ((std::vector<std::string>{"second"}), order);
    EXPECT_EQ(S_OK, Disconnect(next));  // the sinks go before the control
}

TEST_F(ComControlTest, PlayVodThroughDispatchAloneShowsTheClipAndReportsItsEnd) {
    HWND window = Activate();
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(site.Window(), GetParent(window));
    EXPECT_EQ(static_cast<LONG_PTR>(0x56000000), GetWindowLongPtrW(window, GWL_STYLE));
    Connect(&sink);

    Variant key(u"url");
    const std::string clip = RedClip();
    Variant url(std::u16string(clip.begin(), clip.end()).c_str());
    ASSERT_EQ(S_OK, CallByName(ctrl, u"PushParameter", {&key, &url}));
    ASSERT_EQ(S_OK, CallByName(ctrl, u"PlayVod"));
    ASSERT_TRUE(HeadlessDesktop::PumpUntil([&] { return sink.Received({1, 0, u"preview success"}); }, 20000));
    // The red picture fills the control window, and the control answers its
    // width while it plays (asked at the same look: on a loaded machine the
    // 3 s clip may be over soon after, and an ended run has no width).
    Variant width;
    ASSERT_TRUE(HeadlessDesktop::PumpUntil(
        [&] {
            std::vector<uint32_t> pixels;
            int readWidth = 0;
            int readHeight = 0;
            if (!VirtualScreen::ReadPixels(RECT{150, 110, 170, 130}, pixels, readWidth, readHeight) || pixels.empty())
                return false;
            const uint32_t p = pixels[pixels.size() / 2];
            const bool red = ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) < 60 && (p & 0xff) < 60;
            return red && CallByName(ctrl, u"VideoWidth", {}, &width) == S_OK;
        },
        10000));
    EXPECT_EQ(160, width.lVal);
    ASSERT_TRUE(HeadlessDesktop::PumpUntil([&] { return sink.Received({2, 0, u"preview eof"}); }, 20000));
    EXPECT_EQ(S_OK, CallByName(ctrl, u"StopPlayVod"));
    HeadlessDesktop::PumpMessages();

    Deactivate();
    EXPECT_FALSE(IsWindow(window)) << "deactivation destroys the control window";
    EXPECT_EQ(0u, site.References());
}

}  // namespace
