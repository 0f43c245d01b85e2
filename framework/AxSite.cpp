// The site of one hosted ActiveX control: creation and in-place activation,
// the container interfaces the control calls back, the ambient properties,
// the event sink and the host window, and the teardown in its fixed order.
#include "AxSite.h"

#include "framework/ThreadAffinity.h"

#include <olectl.h>

#include <cmath>
#include <new>

namespace vexa {
namespace {

const wchar_t kHostClass[] = L"VexaAxHost";
// The container's name as the control may show it (in a title, say).
const wchar_t kContainerName[] = L"VEXA";
constexpr LONG kHimetricPerInch = 2540;

// Screen pixels per inch, horizontally and vertically.
SIZE ScreenDpi() noexcept {
    SIZE dpi{96, 96};
    if (HDC screen = ::GetDC(nullptr)) {
        dpi.cx = ::GetDeviceCaps(screen, LOGPIXELSX);
        dpi.cy = ::GetDeviceCaps(screen, LOGPIXELSY);
        ::ReleaseDC(nullptr, screen);
    }
    if (dpi.cx <= 0) dpi.cx = 96;
    if (dpi.cy <= 0) dpi.cy = 96;
    return dpi;
}

// Hands out `p` with a reference of its own; the COM out-parameter rule.
template <typename T>
HRESULT Give(T* p, T** out) noexcept {
    if (!out) return E_POINTER;
    *out = p;
    if (p) p->AddRef();
    return p ? S_OK : E_NOINTERFACE;
}

template <typename T>
void Keep(ComPtr<T>& slot, T* p) noexcept {
    if (p) p->AddRef();
    *slot.put() = p;
}

// The IID of the coclass's [default, source] dispinterface as its type
// information describes it.
bool DefaultSourceOf(ITypeInfo* coclass, IID& iid) {
    TYPEATTR* attr = nullptr;
    if (FAILED(coclass->GetTypeAttr(&attr)) || !attr) return false;
    const bool isClass = attr->typekind == TKIND_COCLASS;
    const WORD count = attr->cImplTypes;
    coclass->ReleaseTypeAttr(attr);
    if (!isClass) return false;
    for (UINT i = 0; i < count; ++i) {
        INT flags = 0;
        if (FAILED(coclass->GetImplTypeFlags(i, &flags))) continue;
        constexpr INT kWanted = IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE;
        if ((flags & kWanted) != kWanted) continue;
        HREFTYPE ref = 0;
        ComPtr<ITypeInfo> source;
        if (FAILED(coclass->GetRefTypeOfImplType(i, &ref)) || FAILED(coclass->GetRefTypeInfo(ref, source.put())) ||
            !source)
            return false;
        TYPEATTR* sourceAttr = nullptr;
        if (FAILED(source->GetTypeAttr(&sourceAttr)) || !sourceAttr) return false;
        // Only a dispinterface reaches us through IDispatch::Invoke; a
        // vtable source interface would call methods our sink lacks.
        const bool dispatch = sourceAttr->typekind == TKIND_DISPATCH;
        iid = sourceAttr->guid;
        source->ReleaseTypeAttr(sourceAttr);
        return dispatch;
    }
    return false;
}

}  // namespace

// --- life --------------------------------------------------------------------

bool CAxSite::New(ComPtr<CAxSite>& out) noexcept {
    CAxSite* site = new (std::nothrow) CAxSite();
    *out.put() = site;  // the one reference it was born with
    return site != nullptr;
}

CAxSite::~CAxSite() = default;

void CAxSite::SetExtension(std::unique_ptr<CAxSiteExtension> extension) noexcept {
    if (m_extension) m_extension->m_pSite = nullptr;
    m_extension = std::move(extension);
    if (m_extension) m_extension->m_pSite = this;
}

bool CAxSite::Create(HWND parent, int id, const RECT& rect, DWORD extraStyle, HWND insertAfter, REFCLSID clsid) {
    AssertWindowThread(parent, "CAxHost::Create");
    if (m_window.GetHwnd() || m_unknown) return false;
    if (!CWindow::RegisterClass(kHostClass, 0)) return false;
    const DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | extraStyle;
    if (!m_window.Create(kHostClass, L"", style, 0, rect.left, rect.top, rect.right - rect.left,
                         rect.bottom - rect.top, parent, static_cast<UINT_PTR>(id)))
        return false;
    if (insertAfter)
        ::SetWindowPos(m_window.GetHwnd(), insertAfter, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (!CreateControl(clsid)) {
        Destroy();
        return false;
    }
    return true;
}

bool CAxSite::CreateControl(REFCLSID clsid) {
    if (FAILED(::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, m_unknown.put_void())) ||
        !m_unknown)
        return false;
    if (FAILED(m_unknown.As(m_oleObject)) || !m_oleObject) {
        ReleaseControl();
        return false;
    }
    // Asked for before activation: should activation fail half-way, the
    // teardown needs it to deactivate what was activated.
    m_unknown.As(m_inPlaceObject);

    IOleClientSite* clientSite = this;
    DWORD misc = 0;
    if (FAILED(m_oleObject->GetMiscStatus(DVASPECT_CONTENT, &misc))) misc = 0;
    // Some controls read ambient properties while they initialise and ask
    // to be given their site first.
    if (misc & OLEMISC_SETCLIENTSITEFIRST) {
        if (FAILED(m_oleObject->SetClientSite(clientSite))) {
            ReleaseControl();
            return false;
        }
        m_bClientSiteSet = true;
    }
    if (!InitNew()) {
        ReleaseControl();
        return false;
    }
    if (!m_bClientSiteSet) {
        if (FAILED(m_oleObject->SetClientSite(clientSite))) {
            ReleaseControl();
            return false;
        }
        m_bClientSiteSet = true;
    }
    m_oleObject->SetHostNames(kContainerName, nullptr);
    AdviseEvents();

    RECT client = ClientRect();
    const SIZE dpi = ScreenDpi();
    SIZEL extent{::MulDiv(client.right, kHimetricPerInch, dpi.cx), ::MulDiv(client.bottom, kHimetricPerInch, dpi.cy)};
    m_oleObject->SetExtent(DVASPECT_CONTENT, &extent);
    if (FAILED(m_oleObject->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, clientSite, 0, m_window.GetHwnd(), &client))) {
        ReleaseControl();
        return false;
    }
    if (!m_inPlaceObject) m_unknown.As(m_inPlaceObject);
    m_unknown.As(m_activeObject);
    m_unknown.As(m_dispatch);
    // A control without in-place support cannot live in our window.
    if (!m_inPlaceObject) {
        ReleaseControl();
        return false;
    }
    return true;
}

// A new control starts from its defaults through whichever persistence
// interface it offers; one that offers none has nothing to initialise.
bool CAxSite::InitNew() {
    ComPtr<IPersistStreamInit> stream;
    if (SUCCEEDED(m_unknown.As(stream)) && stream) {
        const HRESULT hr = stream->InitNew();
        return SUCCEEDED(hr) || hr == E_NOTIMPL;
    }
    ComPtr<IPersistPropertyBag> bag;
    if (SUCCEEDED(m_unknown.As(bag)) && bag) {
        const HRESULT hr = bag->InitNew();
        return SUCCEEDED(hr) || hr == E_NOTIMPL;
    }
    return true;
}

// The default source interface: from IProvideClassInfo2, else from the
// coclass's type information, else the first connection point the control
// lists.
bool CAxSite::FindSourceInterface(IID& iid) const {
    ComPtr<IProvideClassInfo2> info2;
    if (SUCCEEDED(m_unknown.As(info2)) && info2 &&
        SUCCEEDED(info2->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &iid)) && !::IsEqualIID(iid, IID_NULL))
        return true;
    ComPtr<IProvideClassInfo> info;
    ComPtr<ITypeInfo> coclass;
    if (SUCCEEDED(m_unknown.As(info)) && info && SUCCEEDED(info->GetClassInfo(coclass.put())) && coclass &&
        DefaultSourceOf(coclass.get(), iid))
        return true;
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IEnumConnectionPoints> points;
    if (FAILED(m_unknown.As(container)) || !container || FAILED(container->EnumConnectionPoints(points.put())) ||
        !points)
        return false;
    ComPtr<IConnectionPoint> first;
    ULONG fetched = 0;
    if (points->Next(1, first.put(), &fetched) != S_OK || fetched != 1 || !first) return false;
    return SUCCEEDED(first->GetConnectionInterface(&iid));
}

// A control without events, or one whose events we cannot find, is still
// hosted: only its events go unheard.
void CAxSite::AdviseEvents() {
    IID iid = IID_NULL;
    if (!FindSourceInterface(iid)) return;
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    if (FAILED(m_unknown.As(container)) || !container || FAILED(container->FindConnectionPoint(iid, point.put())) ||
        !point)
        return;
    m_sink.m_iid = iid;
    DWORD cookie = 0;
    if (FAILED(point->Advise(static_cast<IDispatch*>(&m_sink), &cookie))) return;
    m_connectionPoint = std::move(point);
    m_dwCookie = cookie;
}

void CAxSite::Destroy() noexcept {
    HWND hwnd = m_window.GetHwnd();
    AssertWindowThread(hwnd, "CAxHost::Destroy");
    ReleaseControl();
    // Destroying the window runs ReleaseControl once more from WM_DESTROY,
    // where it finds nothing left to do.
    if (hwnd && ::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    m_handler = nullptr;
}

// The teardown, in this order and no other:
//  1. in-place deactivation: the control takes its window down and stops
//     calling the in-place site;
//  2. UI deactivation, for a control that left UI activation standing;
//  3. the events unadvised, so the connection point lets go of the sink;
//  4. the client site cleared, so the control lets go of the site;
//  5. the control closed (no save: nothing is persisted);
//  6. our references released, the control's identity last.
// Runs from Destroy and from WM_DESTROY of the host window (the dialog went
// first), whichever comes first; the second run finds nothing to do.
void CAxSite::ReleaseControl() noexcept {
    if (m_bReleasing || !m_unknown) return;
    m_bReleasing = true;
    // The control's calls back into the site during the teardown may drop
    // references to it: keep it alive until the end.
    AddRef();
    if (m_inPlaceObject) {
        m_inPlaceObject->InPlaceDeactivate();
        m_inPlaceObject->UIDeactivate();
    }
    if (m_connectionPoint) {
        m_connectionPoint->Unadvise(m_dwCookie);
        m_connectionPoint.reset();
        m_dwCookie = 0;
    }
    if (m_oleObject) {
        if (m_bClientSiteSet) m_oleObject->SetClientSite(nullptr);
        m_bClientSiteSet = false;
        m_oleObject->Close(OLECLOSE_NOSAVE);
    }
    m_uiActiveObject.reset();
    m_activeObject.reset();
    m_dispatch.reset();
    m_inPlaceObject.reset();
    m_oleObject.reset();
    m_unknown.reset();
    m_bInPlaceActive = false;
    m_bReleasing = false;
    Release();
}

RECT CAxSite::ClientRect() const noexcept {
    RECT rect{0, 0, 0, 0};
    if (HWND hwnd = m_window.GetHwnd()) ::GetClientRect(hwnd, &rect);
    return rect;
}

void CAxSite::FitToWindow() noexcept {
    // A control may answer SetObjectRects with OnPosRectChange, which
    // brings us back here: once is enough.
    if (!m_inPlaceObject || !m_bInPlaceActive || m_bFitting) return;
    m_bFitting = true;
    const RECT rect = ClientRect();
    m_inPlaceObject->SetObjectRects(&rect, &rect);
    m_bFitting = false;
}

bool CAxSite::TranslateKey(MSG& msg) noexcept {
    if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
    // Held for the call: the control may take itself down in it.
    ComPtr<IOleInPlaceActiveObject> active = m_uiActiveObject ? m_uiActiveObject : m_activeObject;
    return active && active->TranslateAccelerator(&msg) == S_OK;
}

// --- IUnknown ---------------------------------------------------------------

STDMETHODIMP CAxSite::QueryInterface(REFIID riid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (::IsEqualIID(riid, IID_IUnknown) || ::IsEqualIID(riid, IID_IOleClientSite))
        *ppv = static_cast<IOleClientSite*>(this);
    else if (::IsEqualIID(riid, IID_IOleWindow) || ::IsEqualIID(riid, IID_IOleInPlaceSite))
        *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (::IsEqualIID(riid, IID_IOleInPlaceUIWindow) || ::IsEqualIID(riid, IID_IOleInPlaceFrame))
        *ppv = static_cast<IOleInPlaceFrame*>(this);
    else if (::IsEqualIID(riid, IID_IOleControlSite))
        *ppv = static_cast<IOleControlSite*>(this);
    else if (::IsEqualIID(riid, IID_IDispatch))
        *ppv = static_cast<IDispatch*>(this);
    else if (m_extension)
        *ppv = m_extension->QueryExtension(riid);
    if (!*ppv) return E_NOINTERFACE;
    // The extension's interfaces count on the site too: one count for all.
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CAxSite::AddRef() noexcept { return static_cast<ULONG>(::InterlockedIncrement(&m_refs)); }

STDMETHODIMP_(ULONG) CAxSite::Release() noexcept {
    const LONG left = ::InterlockedDecrement(&m_refs);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

// --- the extension's way to the site ----------------------------------------------

CAxSiteExtension::~CAxSiteExtension() = default;

HRESULT CAxSiteExtension::SiteQueryInterface(REFIID riid, void** ppv) noexcept {
    if (m_pSite) return m_pSite->QueryInterface(riid, ppv);
    if (ppv) *ppv = nullptr;
    return E_UNEXPECTED;
}

ULONG CAxSiteExtension::SiteAddRef() noexcept { return m_pSite ? m_pSite->AddRef() : 1; }

ULONG CAxSiteExtension::SiteRelease() noexcept { return m_pSite ? m_pSite->Release() : 1; }

HWND CAxSiteExtension::SiteWindow() const noexcept { return m_pSite ? m_pSite->Hwnd() : nullptr; }

// --- IOleClientSite -----------------------------------------------------------

STDMETHODIMP CAxSite::SaveObject() noexcept { return E_NOTIMPL; }

STDMETHODIMP CAxSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) noexcept {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::GetContainer(IOleContainer** container) noexcept {
    if (!container) return E_POINTER;
    *container = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CAxSite::ShowObject() noexcept { return S_OK; }
STDMETHODIMP CAxSite::OnShowWindow(BOOL) noexcept { return S_OK; }
STDMETHODIMP CAxSite::RequestNewObjectLayout() noexcept { return E_NOTIMPL; }

// --- IOleWindow ---------------------------------------------------------------

STDMETHODIMP CAxSite::GetWindow(HWND* hwnd) noexcept {
    if (!hwnd) return E_POINTER;
    *hwnd = m_window.GetHwnd();
    return *hwnd ? S_OK : E_FAIL;
}

STDMETHODIMP CAxSite::ContextSensitiveHelp(BOOL) noexcept { return S_OK; }

// --- IOleInPlaceSite ------------------------------------------------------------

STDMETHODIMP CAxSite::CanInPlaceActivate() noexcept { return m_window.GetHwnd() && !m_bReleasing ? S_OK : S_FALSE; }

STDMETHODIMP CAxSite::OnInPlaceActivate() noexcept {
    m_bInPlaceActive = true;
    return S_OK;
}

STDMETHODIMP CAxSite::OnUIActivate() noexcept { return S_OK; }

STDMETHODIMP CAxSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT posRect,
                                       LPRECT clipRect, LPOLEINPLACEFRAMEINFO frameInfo) noexcept {
    if (frame) *frame = nullptr;
    if (doc) *doc = nullptr;
    if (!frame || !doc || !posRect || !clipRect) return E_POINTER;
    HWND hwnd = m_window.GetHwnd();
    if (!hwnd) return E_FAIL;
    // The frame and the document window are both this object: there is no
    // tool or menu space to negotiate in either.
    Give<IOleInPlaceFrame>(this, frame);
    Give<IOleInPlaceUIWindow>(this, doc);
    *posRect = ClientRect();
    *clipRect = *posRect;
    if (frameInfo) {
        frameInfo->fMDIApp = FALSE;
        frameInfo->hwndFrame = ::GetAncestor(hwnd, GA_ROOT);
        frameInfo->haccel = nullptr;
        frameInfo->cAccelEntries = 0;
    }
    return S_OK;
}

STDMETHODIMP CAxSite::Scroll(SIZE) noexcept { return E_NOTIMPL; }
STDMETHODIMP CAxSite::OnUIDeactivate(BOOL) noexcept { return S_OK; }

STDMETHODIMP CAxSite::OnInPlaceDeactivate() noexcept {
    m_bInPlaceActive = false;
    return S_OK;
}

STDMETHODIMP CAxSite::DiscardUndoState() noexcept { return S_OK; }

STDMETHODIMP CAxSite::DeactivateAndUndo() noexcept {
    if (ComPtr<IOleInPlaceObject> object = m_inPlaceObject) object->UIDeactivate();
    return S_OK;
}

// The host window decides the control's place: a control asking for another
// is put back at the window's client area.
STDMETHODIMP CAxSite::OnPosRectChange(LPCRECT) noexcept {
    FitToWindow();
    return S_OK;
}

// --- IOleInPlaceUIWindow and IOleInPlaceFrame -------------------------------------

STDMETHODIMP CAxSite::GetBorder(LPRECT border) noexcept {
    if (border) ::SetRectEmpty(border);
    return INPLACE_E_NOTOOLSPACE;
}

STDMETHODIMP CAxSite::RequestBorderSpace(LPCBORDERWIDTHS) noexcept { return INPLACE_E_NOTOOLSPACE; }

STDMETHODIMP CAxSite::SetBorderSpace(LPCBORDERWIDTHS widths) noexcept {
    return widths ? INPLACE_E_NOTOOLSPACE : S_OK;
}

STDMETHODIMP CAxSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) noexcept {
    Keep(m_uiActiveObject, object);
    return S_OK;
}

STDMETHODIMP CAxSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS widths) noexcept {
    if (widths) {
        for (LONG& width : widths->width) width = 0;
    }
    return S_OK;
}

STDMETHODIMP CAxSite::SetMenu(HMENU, HOLEMENU, HWND) noexcept { return S_OK; }
STDMETHODIMP CAxSite::RemoveMenus(HMENU) noexcept { return S_OK; }
STDMETHODIMP CAxSite::SetStatusText(LPCOLESTR) noexcept { return S_OK; }
STDMETHODIMP CAxSite::EnableModeless(BOOL) noexcept { return S_OK; }
STDMETHODIMP CAxSite::TranslateAccelerator(LPMSG, WORD) noexcept { return S_FALSE; }

// --- IOleControlSite ----------------------------------------------------------------

STDMETHODIMP CAxSite::OnControlInfoChanged() noexcept { return S_OK; }
STDMETHODIMP CAxSite::LockInPlaceActive(BOOL) noexcept { return S_OK; }

STDMETHODIMP CAxSite::GetExtendedControl(IDispatch** dispatch) noexcept {
    if (!dispatch) return E_POINTER;
    *dispatch = nullptr;
    return E_NOTIMPL;
}

// Our container's coordinates are pixels; positions and sizes convert alike.
STDMETHODIMP CAxSite::TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) noexcept {
    if (!himetric || !container) return E_POINTER;
    const SIZE dpi = ScreenDpi();
    if (flags & XFORMCOORDS_HIMETRICTOCONTAINER) {
        container->x = static_cast<float>(himetric->x) * static_cast<float>(dpi.cx) / kHimetricPerInch;
        container->y = static_cast<float>(himetric->y) * static_cast<float>(dpi.cy) / kHimetricPerInch;
        return S_OK;
    }
    if (flags & XFORMCOORDS_CONTAINERTOHIMETRIC) {
        himetric->x = std::lround(container->x * kHimetricPerInch / static_cast<float>(dpi.cx));
        himetric->y = std::lround(container->y * kHimetricPerInch / static_cast<float>(dpi.cy));
        return S_OK;
    }
    return E_INVALIDARG;
}

STDMETHODIMP CAxSite::TranslateAccelerator(MSG*, DWORD) noexcept { return S_FALSE; }
STDMETHODIMP CAxSite::OnFocus(BOOL) noexcept { return S_OK; }
STDMETHODIMP CAxSite::ShowPropertyFrame() noexcept { return E_NOTIMPL; }

// --- IDispatch: ambient properties ------------------------------------------------------

STDMETHODIMP CAxSite::GetTypeInfoCount(UINT* count) noexcept {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CAxSite::GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) noexcept {
    if (ids) {
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    }
    return DISP_E_UNKNOWNNAME;
}

// The control runs for the user (not in a designer), draws no design-time
// handles, takes the dialog's colours and the user's locale, and gets no
// reflected messages: we have no reflector.
STDMETHODIMP CAxSite::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                             UINT*) noexcept {
    if (!::IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
    if (!result) return E_POINTER;
    ::VariantInit(result);
    auto boolean = [result](bool value) {
        result->vt = VT_BOOL;
        result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    };
    auto number = [result](LONG value) {
        result->vt = VT_I4;
        result->lVal = value;
    };
    switch (id) {
    case DISPID_AMBIENT_USERMODE: boolean(true); break;
    case DISPID_AMBIENT_UIDEAD: boolean(false); break;
    case DISPID_AMBIENT_SHOWGRABHANDLES: boolean(false); break;
    case DISPID_AMBIENT_SHOWHATCHING: boolean(false); break;
    case DISPID_AMBIENT_MESSAGEREFLECT: boolean(false); break;
    case DISPID_AMBIENT_DISPLAYASDEFAULT: boolean(false); break;
    case DISPID_AMBIENT_AUTOCLIP: boolean(true); break;
    case DISPID_AMBIENT_BACKCOLOR: number(static_cast<LONG>(::GetSysColor(COLOR_BTNFACE))); break;
    case DISPID_AMBIENT_FORECOLOR: number(static_cast<LONG>(::GetSysColor(COLOR_BTNTEXT))); break;
    case DISPID_AMBIENT_LOCALEID: number(static_cast<LONG>(::GetUserDefaultLCID())); break;
    default: return DISP_E_MEMBERNOTFOUND;
    }
    return S_OK;
}

// --- the event sink -------------------------------------------------------------

STDMETHODIMP CAxSite::CEventSink::QueryInterface(REFIID riid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (::IsEqualIID(riid, IID_IUnknown) || ::IsEqualIID(riid, IID_IDispatch) ||
        (!::IsEqualIID(m_iid, IID_NULL) && ::IsEqualIID(riid, m_iid))) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP CAxSite::CEventSink::GetTypeInfoCount(UINT* count) noexcept {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CAxSite::CEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CAxSite::CEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) noexcept {
    if (ids) {
        for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    }
    return DISP_E_UNKNOWNNAME;
}

STDMETHODIMP CAxSite::CEventSink::Invoke(DISPID id, REFIID riid, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                         EXCEPINFO*, UINT*) noexcept {
    if (!::IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    // The site and the handler are held for the call: the handler may
    // destroy the host, which clears the site's copy of it.
    AddRef();
    try {
        const CAxHost::EventHandler handler = m_site.m_handler;
        if (handler) {
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            handler(id, params ? *params : none);
        }
    } catch (...) {
        // Nothing crosses back into the control.
    }
    Release();
    return S_OK;
}

// --- the host window --------------------------------------------------------------

bool CAxSite::CHostWindow::PreTranslateMessage(MSG& msg) { return m_site.TranslateKey(msg); }

bool CAxSite::CHostWindow::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
    case WM_SIZE:
        // The dialog's layout moved or sized us: the control follows.
        m_site.FitToWindow();
        result = 0;
        return true;
    case WM_SETFOCUS:
        // Focus tabbed onto the control's place goes on to its window.
        if (HWND child = ::GetWindow(m_hWnd, GW_CHILD)) FocusWindow(child);
        result = 0;
        return true;
    case WM_DESTROY:
        // The parent went first: take the control down while its window
        // still exists.
        m_site.ReleaseControl();
        return false;
    default:
        return false;
    }
}

}  // namespace vexa
