// The fake control of the host's tests (see FakeControl.h).
#include "FakeControl.h"

#include <new>
#include <string>
#include <utility>

namespace vexa::test {

// {6A0D3B52-2E8C-4C8E-9F31-5B7E0C1D2A41}
const CLSID CLSID_FakeControl = {0x6a0d3b52, 0x2e8c, 0x4c8e, {0x9f, 0x31, 0x5b, 0x7e, 0x0c, 0x1d, 0x2a, 0x41}};
// {6A0D3B53-2E8C-4C8E-9F31-5B7E0C1D2A41}
const IID DIID_FakeEvents = {0x6a0d3b53, 0x2e8c, 0x4c8e, {0x9f, 0x31, 0x5b, 0x7e, 0x0c, 0x1d, 0x2a, 0x41}};

namespace {

// {6A0D3B54-2E8C-4C8E-9F31-5B7E0C1D2A41}: the fake's own dispinterface.
const IID DIID_FakeDispatch = {0x6a0d3b54, 0x2e8c, 0x4c8e, {0x9f, 0x31, 0x5b, 0x7e, 0x0c, 0x1d, 0x2a, 0x41}};
// {6A0D3B55-2E8C-4C8E-9F31-5B7E0C1D2A41}: an outgoing interface that is not the default.
const IID DIID_FakeOtherEvents = {0x6a0d3b55, 0x2e8c, 0x4c8e, {0x9f, 0x31, 0x5b, 0x7e, 0x0c, 0x1d, 0x2a, 0x41}};

// Every fake's child window uses this class name, so the class is registered once and then reused.
const wchar_t kFakeWindowClass[] = L"VexaFakeAxControl";

// The factory copies these options into each fake when it creates it. Tests set them through
// NextOptions before creation, and ReleaseFakes puts them back to their defaults.
FakeOptions g_next;
// Each fake the factory created, holding the reference it was born with. ReleaseFakes gives those
// references up.
std::vector<FakeControl*> g_created;

// GetClassInfoW succeeding means the class is already registered. Without that check, a second
// activation in the same process would fail, because RegisterClassW refuses a class name that
// already exists.
bool RegisterFakeWindowClass() {
    WNDCLASSW wc{};
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (::GetClassInfoW(instance, kFakeWindowClass, &wc)) return true;
    // The window procedure is DefWindowProcW, so the window only paints its black background brush
    // and handles nothing of its own.
    wc.lpfnWndProc = ::DefWindowProcW;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kFakeWindowClass;
    return ::RegisterClassW(&wc) != 0;
}

// Type information for a coclass with a default dispinterface and, behind
// a non-default source interface, its [default, source] event interface;
// or for one of those dispinterfaces.
class CFakeTypeInfo final : public ITypeInfo {
public:
    // Starts with one reference, which belongs to whoever receives the new object.
    CFakeTypeInfo(TYPEKIND kind, const GUID& guid) : m_kind(kind), m_guid(guid) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!::IsEqualIID(riid, IID_IUnknown) && !::IsEqualIID(riid, IID_ITypeInfo)) return E_NOINTERFACE;
        *ppv = static_cast<ITypeInfo*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() noexcept override {
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }

    STDMETHODIMP GetTypeAttr(TYPEATTR** attr) noexcept override {
        if (!attr) return E_POINTER;
        // Allocated with new, so ReleaseTypeAttr must free it with delete. Every field stays zero
        // except the guid, the kind and the count of implemented types.
        auto* a = new (std::nothrow) TYPEATTR{};
        if (!a) return E_OUTOFMEMORY;
        a->guid = m_guid;
        a->typekind = m_kind;
        // A coclass reports three implemented types, matching indices 0 to 2 of GetImplTypeFlags
        // and GetRefTypeOfImplType. A dispinterface reports none, so a caller walking the types
        // stops there.
        a->cImplTypes = m_kind == TKIND_COCLASS ? 3 : 0;
        *attr = a;
        return S_OK;
    }
    STDMETHODIMP_(void) ReleaseTypeAttr(TYPEATTR* attr) noexcept override { delete attr; }
    // 0: the default interface; 1: a source that is not the default;
    // 2: the default source.
    STDMETHODIMP GetImplTypeFlags(UINT index, INT* flags) noexcept override {
        // The index is unsigned, so the single test against 2 rejects every index out of range.
        if (!flags || m_kind != TKIND_COCLASS || index > 2) return E_INVALIDARG;
        const INT table[] = {IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FSOURCE, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE};
        *flags = table[index];
        return S_OK;
    }
    STDMETHODIMP GetRefTypeOfImplType(UINT index, HREFTYPE* ref) noexcept override {
        if (!ref || m_kind != TKIND_COCLASS || index > 2) return E_INVALIDARG;
        *ref = index + 1;
        return S_OK;
    }
    STDMETHODIMP GetRefTypeInfo(HREFTYPE ref, ITypeInfo** info) noexcept override {
        if (!info) return E_POINTER;
        *info = nullptr;
        // Handles map as 1 to the fake's dispinterface, 2 to the other source and 3 to the default
        // source. Any other handle gets TYPE_E_ELEMENTNOTFOUND.
        const GUID* guid = ref == 1 ? &DIID_FakeDispatch : ref == 2 ? &DIID_FakeOtherEvents
                         : ref == 3 ? &DIID_FakeEvents : nullptr;
        if (!guid) return TYPE_E_ELEMENTNOTFOUND;
        *info = new (std::nothrow) CFakeTypeInfo(TKIND_DISPATCH, *guid);
        return *info ? S_OK : E_OUTOFMEMORY;
    }

    // A caller that needs member descriptions, names or a type library gets E_NOTIMPL from every
    // method from here down.
    STDMETHODIMP GetTypeComp(ITypeComp**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetFuncDesc(UINT, FUNCDESC**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetVarDesc(UINT, VARDESC**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetNames(MEMBERID, BSTR*, UINT, UINT*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(LPOLESTR*, UINT, MEMBERID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) noexcept override {
        return E_NOTIMPL;
    }
    STDMETHODIMP GetDocumentation(MEMBERID, BSTR*, BSTR*, DWORD*, BSTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP CreateInstance(IUnknown*, REFIID, PVOID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetMops(MEMBERID, BSTR*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetContainingTypeLib(ITypeLib**, UINT*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP_(void) ReleaseFuncDesc(FUNCDESC*) noexcept override {}
    STDMETHODIMP_(void) ReleaseVarDesc(VARDESC*) noexcept override {}

private:
    ULONG m_refs = 1;
    TYPEKIND m_kind;
    GUID m_guid;
};

// Declared ahead because CPoint holds a reference to its CFake, and CPoint's counting methods are
// defined only once CFake is complete.
class CFake;

// The connection point of the event interface; its references are the
// control's.
class CPoint final : public IConnectionPoint {
public:
    // A point has no reference count of its own; it lives and dies as a member of its owner.
    CPoint(CFake& owner, const IID& iid) : m_owner(owner), m_iid(iid) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;
    STDMETHODIMP GetConnectionInterface(IID* iid) noexcept override {
        if (!iid) return E_POINTER;
        *iid = m_iid;
        return S_OK;
    }
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) noexcept override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) noexcept override;
    STDMETHODIMP Unadvise(DWORD cookie) noexcept override;
    STDMETHODIMP EnumConnections(IEnumConnections** e) noexcept override {
        // The out-pointer is cleared even on failure, so the caller never reads garbage.
        if (e) *e = nullptr;
        return E_NOTIMPL;
    }

    // Public so that CFake's Advised and Fire can read it directly. It holds the one reference
    // that Advise obtained from the sink.
    IDispatch* m_sink = nullptr;

private:
    CFake& m_owner;
    IID m_iid;
};

class CFake final : public FakeControl,
                    public IOleObject,
                    public IOleInPlaceObject,
                    public IOleInPlaceActiveObject,
                    public IDispatch,
                    public IProvideClassInfo2,
                    public IConnectionPointContainer,
                    public IPersistStreamInit,
                    public IPersistPropertyBag {
public:
    // Both points are built with a reference to this object. The options are copied, so later
    // changes to g_next do not affect fakes that already exist.
    explicit CFake(const FakeOptions& options)
        : m_events(*this, DIID_FakeEvents), m_other(*this, DIID_FakeOtherEvents), m_options(options) {}
    ~CFake() override {
        // Covers the case where the host never called InPlaceDeactivate.
        if (m_hwnd) ::DestroyWindow(m_hwnd);
    }

    // --- FakeControl
    const std::vector<std::string>& Log() const override { return m_log; }
    // Read-only views for the tests. Refs returns the count shared by the control and its two
    // points.
    ULONG Refs() const override { return m_refs; }
    int SiteRefsHeld() const override { return m_siteRefs; }
    ULONG RefsAtClose() const override { return m_refsAtClose; }
    HWND Window() const override { return m_hwnd; }
    IOleClientSite* ClientSite() const override { return m_clientSite; }
    int UserModeAtSite() const override { return m_userModeAtSite; }
    RECT PosRect() const override { return m_pos; }
    bool Advised() const override { return m_events.m_sink != nullptr; }
    std::wstring LastLoadMovie() const override { return m_lastLoadMovie; }
    HRESULT AskForPlace(const RECT& rect) override {
        // Forwards the rectangle to the in-place site. m_inPlaceSite is set only while activation
        // holds it, so before that, or after InPlaceDeactivate, this returns E_UNEXPECTED.
        return m_inPlaceSite ? m_inPlaceSite->OnPosRectChange(&rect) : E_UNEXPECTED;
    }
    HRESULT Fire(DISPID id, const std::vector<VARIANT>& args) override {
        IDispatch* sink = m_events.m_sink;
        if (!sink) return E_FAIL;
        // IDispatch expects rgvarg to hold the arguments last-first, so the caller's natural order
        // is reversed: args {x, y} become rgvarg {y, x}. The VARIANTs are copied bitwise and never
        // cleared here, so the caller keeps owning them.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        // No arguments gives a null rgvarg with a count of 0.
        DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()),
                          0};
        // The extra reference keeps the sink alive if its handler calls Unadvise during Invoke,
        // since Unadvise releases m_sink.
        sink->AddRef();
        const HRESULT hr = sink->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr,
                                        nullptr, nullptr);
        sink->Release();
        return hr;
    }

    // Site references held by this object.
    void Held() { ++m_siteRefs; }
    void Dropped() { --m_siteRefs; }
    // Appends call names in the order they arrive, so tests can check the sequence the host used.
    void Record(const char* call) { m_log.emplace_back(call); }

    // --- IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        // IProvideClassInfo is offered under both ClassInfo2 and TypeInfo, but IProvideClassInfo2
        // only under ClassInfo2. In TypeInfo mode the host therefore has to find the events
        // through GetClassInfo.
        const bool classInfo = m_options.events == FakeOptions::Events::ClassInfo2 ||
                               m_options.events == FakeOptions::Events::TypeInfo;
        // IUnknown always returns the IOleObject pointer, so every query for IUnknown yields the
        // same identity.
        if (::IsEqualIID(riid, IID_IUnknown) || ::IsEqualIID(riid, IID_IOleObject))
            *ppv = static_cast<IOleObject*>(this);
        else if (::IsEqualIID(riid, IID_IOleWindow) || ::IsEqualIID(riid, IID_IOleInPlaceObject))
            *ppv = static_cast<IOleInPlaceObject*>(this);
        else if (::IsEqualIID(riid, IID_IOleInPlaceActiveObject))
            *ppv = static_cast<IOleInPlaceActiveObject*>(this);
        else if (::IsEqualIID(riid, IID_IDispatch) || ::IsEqualIID(riid, DIID_FakeDispatch))
            *ppv = static_cast<IDispatch*>(this);
        else if (::IsEqualIID(riid, IID_IProvideClassInfo2) && m_options.events == FakeOptions::Events::ClassInfo2)
            *ppv = static_cast<IProvideClassInfo2*>(this);
        else if (::IsEqualIID(riid, IID_IProvideClassInfo) && classInfo)
            *ppv = static_cast<IProvideClassInfo*>(this);
        else if (::IsEqualIID(riid, IID_IConnectionPointContainer) &&
                 m_options.events != FakeOptions::Events::None)
            *ppv = static_cast<IConnectionPointContainer*>(this);
        else if (::IsEqualIID(riid, IID_IPersistStreamInit) &&
                 m_options.persist == FakeOptions::Persist::StreamInit)
            *ppv = static_cast<IPersistStreamInit*>(this);
        else if (::IsEqualIID(riid, IID_IPersistPropertyBag) &&
                 m_options.persist == FakeOptions::Persist::PropertyBag)
            *ppv = static_cast<IPersistPropertyBag*>(this);
        else
            return E_NOINTERFACE;
        // Every successful query adds one reference to the shared count.
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() noexcept override {
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }

    // --- IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) noexcept override {
        // A null site is logged under a different name, so tests can tell a detach from an attach.
        Record(site ? "SetClientSite" : "SetClientSite(null)");
        // The new site is AddRef'd before the old one is released. Passing the same site again
        // therefore never lets its count drop to zero in the middle of the call.
        if (site) {
            site->AddRef();
            Held();
            // The ambient UserMode is read again for every non-null site.
            m_userModeAtSite = ReadUserMode(site);
        }
        if (m_clientSite) {
            m_clientSite->Release();
            Dropped();
        }
        m_clientSite = site;
        return S_OK;
    }
    STDMETHODIMP GetClientSite(IOleClientSite** site) noexcept override {
        if (!site) return E_POINTER;
        *site = m_clientSite;
        // With no site attached, this returns S_OK and a null pointer.
        if (m_clientSite) m_clientSite->AddRef();
        return S_OK;
    }
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) noexcept override {
        Record("SetHostNames");
        return S_OK;
    }
    STDMETHODIMP Close(DWORD) noexcept override {
        Record("Close");
        // Stores the reference count at the moment of closing, so tests can see how many
        // references the host still held when it called Close.
        m_refsAtClose = m_refs;
        return S_OK;
    }
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** m) noexcept override {
        if (m) *m = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject** d) noexcept override {
        if (d) *d = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND parent, LPCRECT) noexcept override {
        Record("DoVerb");
        // Only OLEIVERB_INPLACEACTIVATE with a site is accepted. Any other verb is logged and then
        // refused with E_INVALIDARG.
        if (verb != OLEIVERB_INPLACEACTIVATE || !site) return E_INVALIDARG;
        // Activation runs only while there is no window, so a second DoVerb skips it. With
        // failActivate set, the window and the site references stay in place, yet the host still
        // receives E_FAIL.
        if (!m_hwnd && !Activate(site, parent)) return E_FAIL;
        return m_options.failActivate ? E_FAIL : S_OK;
    }
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** e) noexcept override {
        if (e) *e = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP Update() noexcept override { return S_OK; }
    STDMETHODIMP IsUpToDate() noexcept override { return S_OK; }
    // The user class ID is the same CLSID that the persistence interfaces report.
    STDMETHODIMP GetUserClassID(CLSID* id) noexcept override { return GetClassID(id); }
    STDMETHODIMP GetUserType(DWORD, LPOLESTR* t) noexcept override {
        if (t) *t = nullptr;
        // OLE_S_USEREG tells the caller to read the user type from the registry.
        return OLE_S_USEREG;
    }
    STDMETHODIMP SetExtent(DWORD, SIZEL*) noexcept override { return S_OK; }
    STDMETHODIMP GetExtent(DWORD, SIZEL*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Advise(IAdviseSink*, DWORD*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Unadvise(DWORD) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** e) noexcept override {
        if (e) *e = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetMiscStatus(DWORD, DWORD* status) noexcept override {
        Record("GetMiscStatus");
        if (!status) return E_POINTER;
        *status = m_options.misc;
        return S_OK;
    }
    STDMETHODIMP SetColorScheme(LOGPALETTE*) noexcept override { return E_NOTIMPL; }

    // --- IOleWindow, IOleInPlaceObject, IOleInPlaceActiveObject
    STDMETHODIMP GetWindow(HWND* hwnd) noexcept override {
        if (!hwnd) return E_POINTER;
        *hwnd = m_hwnd;
        // Before activation or after deactivation there is no window, so this returns E_FAIL with
        // a null handle.
        return m_hwnd ? S_OK : E_FAIL;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return E_NOTIMPL; }
    // The window goes first, then the site is told and released, then the frame. Each Release is
    // matched by Dropped, so a second call changes nothing except the log.
    STDMETHODIMP InPlaceDeactivate() noexcept override {
        Record("InPlaceDeactivate");
        if (m_hwnd) {
            ::DestroyWindow(m_hwnd);
            m_hwnd = nullptr;
        }
        if (m_inPlaceSite) {
            m_inPlaceSite->OnInPlaceDeactivate();
            m_inPlaceSite->Release();
            m_inPlaceSite = nullptr;
            Dropped();
        }
        if (m_frame) {
            m_frame->Release();
            m_frame = nullptr;
            Dropped();
        }
        return S_OK;
    }
    STDMETHODIMP UIDeactivate() noexcept override {
        Record("UIDeactivate");
        return S_OK;
    }
    STDMETHODIMP SetObjectRects(LPCRECT pos, LPCRECT) noexcept override {
        Record("SetObjectRects");
        if (!pos) return E_POINTER;
        // The position is stored even when there is no window yet. The move uses width = right -
        // left; for example, {10, 20, 110, 70} becomes a 100 by 50 window at (10, 20).
        m_pos = *pos;
        if (m_hwnd) ::MoveWindow(m_hwnd, pos->left, pos->top, pos->right - pos->left, pos->bottom - pos->top, TRUE);
        // With asksForItsOwnPlace set, the control calls back into the host's OnPosRectChange with
        // a fixed 10 by 10 rectangle while still inside the host's SetObjectRects. The result is
        // ignored.
        if (m_options.asksForItsOwnPlace) AskForPlace(RECT{0, 0, 10, 10});
        return S_OK;
    }
    STDMETHODIMP ReactivateAndUndo() noexcept override { return E_NOTIMPL; }
    // F5 is the control's accelerator; other keys are not.
    STDMETHODIMP TranslateAccelerator(LPMSG msg) noexcept override {
        Record("TranslateAccelerator");
        // S_OK tells the host the key was consumed; S_FALSE passes it on.
        return msg && msg->message == WM_KEYDOWN && msg->wParam == VK_F5 ? S_OK : S_FALSE;
    }
    STDMETHODIMP OnFrameWindowActivate(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) noexcept override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) noexcept override { return S_OK; }

    // --- IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override {
        if (info) *info = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                        UINT*) noexcept override {
        if (!params) return E_POINTER;
        // a[n-1] is the first argument written in a call and a[0] the last.
        const VARIANT* a = params->rgvarg;  // last argument first
        const UINT n = params->cArgs;
        // kDispBuffer is a property. A get takes no arguments and returns VT_I2. A put needs
        // exactly one argument, named DISPID_PROPERTYPUT.
        if (id == kDispBuffer) {
            if (flags & DISPATCH_PROPERTYGET) {
                if (!result || n != 0) return E_INVALIDARG;
                result->vt = VT_I2;
                result->iVal = m_buffer;
                return S_OK;
            }
            if ((flags & DISPATCH_PROPERTYPUT) && n == 1 && params->cNamedArgs == 1 &&
                params->rgdispidNamedArgs && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT) {
                VARIANT value;
                ::VariantInit(&value);
                // Coerces the argument to a short; for example, VT_I4 42 or BSTR "42" both store
                // 42. A value that cannot be converted yields DISP_E_TYPEMISMATCH. The result is
                // VT_I2, so it needs no VariantClear.
                if (FAILED(::VariantChangeType(&value, const_cast<VARIANT*>(&a[0]), 0, VT_I2))) return DISP_E_TYPEMISMATCH;
                m_buffer = value.iVal;
                return S_OK;
            }
            return DISP_E_MEMBERNOTFOUND;
        }
        // Every other DISPID is a method, and named arguments are refused.
        if (!(flags & DISPATCH_METHOD) || params->cNamedArgs != 0) return DISP_E_MEMBERNOTFOUND;
        switch (id) {
        case kDispPlay:
            // Takes one BSTR and returns true only for exactly "ch1". A null BSTR counts as empty.
            if (n != 1 || a[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
            if (result) {
                result->vt = VT_BOOL;
                result->boolVal = std::wstring(a[0].bstrVal ? a[0].bstrVal : L"") == L"ch1" ? VARIANT_TRUE
                                                                                            : VARIANT_FALSE;
            }
            return S_OK;
        case kDispJoin: {
            // The first argument written in the call sits in a[2]. For example, Join(5, "x", true)
            // checks a[2] as VT_I4, a[1] as VT_BSTR and a[0] as VT_BOOL, then returns "5|x|true"
            // as a BSTR that the caller frees.
            if (n != 3 || a[2].vt != VT_I4 || a[1].vt != VT_BSTR || a[0].vt != VT_BOOL) return DISP_E_TYPEMISMATCH;
            const std::wstring joined = std::to_wstring(a[2].lVal) + L"|" + (a[1].bstrVal ? a[1].bstrVal : L"") +
                                        L"|" + (a[0].boolVal ? L"true" : L"false");
            if (result) {
                result->vt = VT_BSTR;
                result->bstrVal = ::SysAllocString(joined.c_str());
            }
            return S_OK;
        }
        case kDispLoadMovie:
            // For example, (3, "m") is stored as "3|m", which LastLoadMovie then returns. Nothing
            // is written to the result.
            if (n != 2 || a[1].vt != VT_I4 || a[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
            m_lastLoadMovie = std::to_wstring(a[1].lVal) + L"|" + (a[0].bstrVal ? a[0].bstrVal : L"");
            return S_OK;
        case kDispFail:
            // Fills EXCEPINFO with scode E_ABORT and two BSTRs that the caller must free, then
            // reports DISP_E_EXCEPTION.
            if (excep) {
                *excep = EXCEPINFO{};
                excep->scode = E_ABORT;
                excep->bstrSource = ::SysAllocString(L"fake");
                excep->bstrDescription = ::SysAllocString(L"refused");
            }
            return DISP_E_EXCEPTION;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
    }

    // --- IProvideClassInfo2
    STDMETHODIMP GetClassInfo(ITypeInfo** info) noexcept override {
        if (!info) return E_POINTER;
        *info = nullptr;
        // Only TypeInfo mode builds type information. In ClassInfo2 mode this returns E_NOTIMPL,
        // so the host must use GetGUID instead.
        if (m_options.events != FakeOptions::Events::TypeInfo) return E_NOTIMPL;
        *info = new (std::nothrow) CFakeTypeInfo(TKIND_COCLASS, CLSID_FakeControl);
        return *info ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP GetGUID(DWORD kind, GUID* guid) noexcept override {
        if (!guid) return E_POINTER;
        // Only the default source kind is answered, and it always gives DIID_FakeEvents.
        if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
        *guid = DIID_FakeEvents;
        return S_OK;
    }

    // --- IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** e) noexcept override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) noexcept override {
        if (!point) return E_POINTER;
        *point = nullptr;
        // Only the two known outgoing IIDs are found. The AddRef on the point counts against the
        // control, because the points share its reference count.
        CPoint* found = ::IsEqualIID(iid, DIID_FakeEvents) ? &m_events
                      : ::IsEqualIID(iid, DIID_FakeOtherEvents) ? &m_other : nullptr;
        if (!found) return CONNECT_E_NOCONNECTION;
        found->AddRef();
        *point = found;
        return S_OK;
    }

    // --- IPersistStreamInit and IPersistPropertyBag
    STDMETHODIMP GetClassID(CLSID* id) noexcept override {
        if (!id) return E_POINTER;
        *id = CLSID_FakeControl;
        return S_OK;
    }
    // S_FALSE means there is never anything to save.
    STDMETHODIMP IsDirty() noexcept override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Save(LPSTREAM, BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP InitNew() noexcept override {
        // One method serves both persistence interfaces. The log names the one the options
        // selected, so tests can check which initialization path the host took.
        Record(m_options.persist == FakeOptions::Persist::PropertyBag ? "InitNew(bag)" : "InitNew(stream)");
        return S_OK;
    }
    STDMETHODIMP Load(IPropertyBag*, IErrorLog*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Save(IPropertyBag*, BOOL, BOOL) noexcept override { return E_NOTIMPL; }

    // Public so that CEnumPoints and the points can reach them.
    CPoint m_events;
    CPoint m_other;

private:
    // Returns 1 or 0 from the site's ambient UserMode. It returns -1 if the site has no IDispatch,
    // if Invoke fails, or if the value is not VT_BOOL.
    static int ReadUserMode(IOleClientSite* site) {
        IDispatch* ambient = nullptr;
        if (FAILED(site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient))) || !ambient) return -1;
        VARIANT value;
        ::VariantInit(&value);
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        const HRESULT hr = ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, LOCALE_USER_DEFAULT,
                                           DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
        ambient->Release();
        const int mode = SUCCEEDED(hr) && value.vt == VT_BOOL ? (value.boolVal ? 1 : 0) : -1;
        ::VariantClear(&value);
        return mode;
    }

    // What a windowed control does on in-place activation: ask the site,
    // tell it, learn the window and the place, create the window there.
    bool Activate(IOleClientSite* clientSite, HWND parent) {
        IOleInPlaceSite* site = nullptr;
        // A successful query adds a reference, which is counted right after by Held.
        if (FAILED(clientSite->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&site))) || !site)
            return false;
        Held();
        // If the site refuses, its reference is given back and no window is made.
        if (site->CanInPlaceActivate() != S_OK) {
            site->Release();
            Dropped();
            return false;
        }
        // From this point the site stays stored and counted even on the later false returns, and
        // InPlaceDeactivate is what releases it.
        m_inPlaceSite = site;
        site->OnInPlaceActivate();
        HWND siteWindow = nullptr;
        // The site's window has to be the same parent that was handed to DoVerb, or activation
        // stops here.
        if (FAILED(site->GetWindow(&siteWindow)) || siteWindow != parent) return false;
        IOleInPlaceFrame* frame = nullptr;
        IOleInPlaceUIWindow* doc = nullptr;
        RECT pos{}, clip{};
        OLEINPLACEFRAMEINFO info{};
        info.cb = sizeof(info);
        if (FAILED(site->GetWindowContext(&frame, &doc, &pos, &clip, &info))) return false;
        if (frame) {
            m_frame = frame;
            Held();
        }
        // The document window is not kept, so its reference is dropped at once.
        if (doc) doc->Release();
        m_pos = pos;
        if (!RegisterFakeWindowClass()) return false;
        // The child window is created at the site's position rectangle, inside the parent.
        m_hwnd = ::CreateWindowExW(0, kFakeWindowClass, L"fake", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, pos.left,
                                   pos.top, pos.right - pos.left, pos.bottom - pos.top, parent, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
        return m_hwnd != nullptr;
    }

    FakeOptions m_options;
    ULONG m_refs = 1;
    int m_siteRefs = 0;
    ULONG m_refsAtClose = 0;
    std::vector<std::string> m_log;
    IOleClientSite* m_clientSite = nullptr;
    IOleInPlaceSite* m_inPlaceSite = nullptr;
    IOleInPlaceFrame* m_frame = nullptr;
    HWND m_hwnd = nullptr;
    RECT m_pos{};
    int m_userModeAtSite = -1;
    SHORT m_buffer = 0;
    std::wstring m_lastLoadMovie;
};

STDMETHODIMP CPoint::QueryInterface(REFIID riid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!::IsEqualIID(riid, IID_IUnknown) && !::IsEqualIID(riid, IID_IConnectionPoint)) return E_NOINTERFACE;
    *ppv = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}
// A reference to a point is a reference to the whole control. The control's last Release therefore
// deletes the points along with it.
STDMETHODIMP_(ULONG) CPoint::AddRef() noexcept { return m_owner.AddRef(); }
STDMETHODIMP_(ULONG) CPoint::Release() noexcept { return m_owner.Release(); }

STDMETHODIMP CPoint::GetConnectionPointContainer(IConnectionPointContainer** container) noexcept {
    if (!container) return E_POINTER;
    *container = &m_owner;
    m_owner.AddRef();
    return S_OK;
}

// As a real connection point does: the sink must answer the interface.
STDMETHODIMP CPoint::Advise(IUnknown* sink, DWORD* cookie) noexcept {
    m_owner.Record("Advise");
    if (!sink || !cookie) return E_POINTER;
    // Each point accepts one sink; a second Advise gets CONNECT_E_ADVISELIMIT until Unadvise runs.
    if (m_sink) return CONNECT_E_ADVISELIMIT;
    IDispatch* events = nullptr;
    // The sink is queried for this point's own IID, for example DIID_FakeEvents, so a sink that
    // answers only IDispatch is refused.
    if (FAILED(sink->QueryInterface(m_iid, reinterpret_cast<void**>(&events))) || !events)
        return CONNECT_E_CANNOTCONNECT;
    m_sink = events;
    m_owner.Held();
    *cookie = 77;
    return S_OK;
}

STDMETHODIMP CPoint::Unadvise(DWORD cookie) noexcept {
    m_owner.Record("Unadvise");
    // A wrong cookie, or no sink at all, returns CONNECT_E_NOCONNECTION without touching the
    // counts.
    if (cookie != 77 || !m_sink) return CONNECT_E_NOCONNECTION;
    m_sink->Release();
    m_sink = nullptr;
    m_owner.Dropped();
    return S_OK;
}

// Lists the event interface's connection point, then the other one.
class CEnumPoints final : public IEnumConnectionPoints {
public:
    // Holds a reference on the control for as long as the enumerator lives, so the points it hands
    // out stay valid. m_at is the next position to return: 0 for the events point, 1 for the other
    // point, and 2 or more once exhausted.
    explicit CEnumPoints(CFake& owner, ULONG at = 0) : m_owner(owner), m_at(at) { m_owner.AddRef(); }
    ~CEnumPoints() { m_owner.Release(); }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!::IsEqualIID(riid, IID_IUnknown) && !::IsEqualIID(riid, IID_IEnumConnectionPoints)) return E_NOINTERFACE;
        *ppv = static_cast<IEnumConnectionPoints*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() noexcept override {
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }
    STDMETHODIMP Next(ULONG count, IConnectionPoint** points, ULONG* fetched) noexcept override {
        if (!points) return E_POINTER;
        ULONG given = 0;
        // For example, Next(5) from the start hands out 2 points, sets fetched to 2 and returns
        // S_FALSE. Next(1) from the start returns only the events point, with S_OK.
        while (given < count && m_at < 2) {
            CPoint* point = m_at == 0 ? &m_owner.m_events : &m_owner.m_other;
            point->AddRef();
            points[given++] = point;
            ++m_at;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG count) noexcept override {
        // Moves the position by count. Going past the end returns S_FALSE, and later calls to Next
        // return nothing.
        m_at += count;
        return m_at <= 2 ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() noexcept override {
        m_at = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumConnectionPoints** e) noexcept override {
        if (!e) return E_POINTER;
        *e = new (std::nothrow) CEnumPoints(m_owner, m_at);
        return *e ? S_OK : E_OUTOFMEMORY;
    }

private:
    CFake& m_owner;
    ULONG m_at;
    ULONG m_refs = 1;
};

STDMETHODIMP CFake::EnumConnectionPoints(IEnumConnectionPoints** e) noexcept {
    if (!e) return E_POINTER;
    *e = new (std::nothrow) CEnumPoints(*this);
    return *e ? S_OK : E_OUTOFMEMORY;
}

class CFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (!::IsEqualIID(riid, IID_IUnknown) && !::IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
        *ppv = static_cast<IClassFactory*>(this);
        // The object's lifetime is not counted, so no AddRef is needed before returning it.
        return S_OK;
    }
    // A static object: COM's references do not decide its life.
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return 2; }
    STDMETHODIMP_(ULONG) Release() noexcept override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) noexcept override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        // Options are taken from g_next at creation, so setting NextOptions afterwards changes
        // only later fakes.
        auto* fake = new (std::nothrow) CFake(g_next);
        if (!fake) return E_OUTOFMEMORY;
        try {
            // The fake's first reference stays with g_created, and QueryInterface below adds a
            // separate one for the caller. If push_back throws, Release drops the count to zero
            // and deletes the fake.
            g_created.push_back(fake);  // the test's reference: the one it was born with
        } catch (...) {
            fake->Release();
            return E_OUTOFMEMORY;
        }
        // If the query fails, the fake stays in g_created with its first reference, and
        // ReleaseFakes frees it later.
        return fake->QueryInterface(riid, ppv);
    }
    STDMETHODIMP LockServer(BOOL) noexcept override { return S_OK; }
};

CFactory g_factory;

}  // namespace

// Tests edit this before the host creates a control to choose how the next fake behaves.
FakeOptions& NextOptions() { return g_next; }

const std::vector<FakeControl*>& CreatedFakes() { return g_created; }

void ReleaseFakes() {
    // Only CFake objects are ever put in g_created, so the cast back is exact. Each Release drops
    // the reference taken at creation.
    for (FakeControl* fake : g_created) static_cast<CFake*>(fake)->Release();
    g_created.clear();
    // Clearing the list and the options gives each test a fresh start.
    g_next = FakeOptions();
}

FakeClassRegistration::FakeClassRegistration(REFCLSID clsid) {
    // While registered, every in-process creation of clsid in this process receives g_factory. On
    // failure the cookie is 0, and the destructor then skips the revoke.
    if (FAILED(::CoRegisterClassObject(clsid, &g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                       &m_cookie)))
        m_cookie = 0;
}

FakeClassRegistration::~FakeClassRegistration() {
    if (m_cookie) ::CoRevokeClassObject(m_cookie);
}

}  // namespace vexa::test
