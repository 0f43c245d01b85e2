// OLE embedding, in-place activation, drawing, dispatch and events of the
// components' controls.
#include "ControlBase.h"

#include "framework/Handles.h"
#include "framework/MemoryDC.h"
#include "framework/ThreadAffinity.h"

#include <olectl.h>

#include <algorithm>

namespace vexa::component {

namespace {

// Keeps an object alive across calls out of it (a sink or a site may drop
// the last outside reference meanwhile).
class CSelfRef {
public:
    explicit CSelfRef(IUnknown* object) noexcept : m_object(object) { m_object->AddRef(); }
    ~CSelfRef() { m_object->Release(); }
    CSelfRef(const CSelfRef&) = delete;
    CSelfRef& operator=(const CSelfRef&) = delete;

private:
    IUnknown* m_object;
};

LONG PixelsToHimetric(LONG pixels, int dpi) { return ::MulDiv(pixels, 2540, dpi > 0 ? dpi : 96); }

// Takes a ComPtr's interface without another AddRef (for out-parameters).
template <typename T>
void GiveOut(T* object, T** out) noexcept {
    if (object) object->AddRef();
    *out = object;
}

}  // namespace

CControlBase::CControlBase(const Traits& traits) noexcept
    : m_traits(traits),
      m_point(static_cast<IConnectionPointContainer&>(*this), traits.eventsIid, *this),
      m_view(*this),
      m_fullScreen(*this),
      m_notifier(*this) {
    WindowDC screen(nullptr);
    const int dpiX = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSX) : 96;
    const int dpiY = screen ? ::GetDeviceCaps(screen.get(), LOGPIXELSY) : 96;
    m_extent.cx = PixelsToHimetric(traits.naturalSize.cx, dpiX);
    m_extent.cy = PixelsToHimetric(traits.naturalSize.cy, dpiY);
}

CControlBase::~CControlBase() {
    DestroyWindows();
    m_point.Clear();
}

void CControlBase::DestroyWindows() noexcept {
    m_fullScreen.Destroy();
    m_view.Destroy();
    m_notifier.Destroy();
}

// --- IUnknown ---------------------------------------------------------------------

STDMETHODIMP CControlBase::QueryInterface(REFIID riid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    void* found = nullptr;
    if (::IsEqualIID(riid, IID_IUnknown) || ::IsEqualIID(riid, IID_IOleObject))
        found = static_cast<IOleObject*>(this);
    else if (::IsEqualIID(riid, IID_IOleWindow) || ::IsEqualIID(riid, IID_IOleInPlaceObject))
        found = static_cast<IOleInPlaceObject*>(this);
    else if (::IsEqualIID(riid, IID_IOleInPlaceActiveObject))
        found = static_cast<IOleInPlaceActiveObject*>(this);
    else if (::IsEqualIID(riid, IID_IOleControl))
        found = static_cast<IOleControl*>(this);
    else if (::IsEqualIID(riid, IID_IPersist) || ::IsEqualIID(riid, IID_IPersistStreamInit))
        found = static_cast<IPersistStreamInit*>(this);
    else if (::IsEqualIID(riid, IID_IViewObject) || ::IsEqualIID(riid, IID_IViewObject2))
        found = static_cast<IViewObject2*>(this);
    else if (::IsEqualIID(riid, IID_IDispatch))
        found = static_cast<IDispatch*>(this);
    else if (::IsEqualIID(riid, IID_IProvideClassInfo) || ::IsEqualIID(riid, IID_IProvideClassInfo2))
        found = static_cast<IProvideClassInfo2*>(this);
    else if (::IsEqualIID(riid, IID_IConnectionPointContainer))
        found = static_cast<IConnectionPointContainer*>(this);
    *ppv = found;
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CControlBase::AddRef() noexcept { return static_cast<ULONG>(::InterlockedIncrement(&m_cRef)); }

STDMETHODIMP_(ULONG) CControlBase::Release() noexcept {
    const LONG count = ::InterlockedDecrement(&m_cRef);
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

// --- IOleObject -------------------------------------------------------------------

STDMETHODIMP CControlBase::SetClientSite(IOleClientSite* site) noexcept {
    if (site) site->AddRef();
    *m_clientSite.put() = site;
    CheckHosted();
    return S_OK;
}

STDMETHODIMP CControlBase::GetClientSite(IOleClientSite** site) noexcept {
    if (!site) return E_POINTER;
    GiveOut(m_clientSite.get(), site);
    return S_OK;
}

STDMETHODIMP CControlBase::Close(DWORD) noexcept {
    CSelfRef hold(static_cast<IOleObject*>(this));
    try {
        OnClosing();
    } catch (...) {
    }
    InPlaceDeactivate();
    SetFullScreen(false);
    // A closed control raises nothing more.
    m_events.Clear();
    m_notifier.Destroy();
    if (m_adviseHolder) m_adviseHolder->SendOnClose();
    return S_OK;
}

STDMETHODIMP CControlBase::GetMoniker(DWORD, DWORD, IMoniker** moniker) noexcept {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CControlBase::GetClipboardData(DWORD, IDataObject** data) noexcept {
    if (data) *data = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CControlBase::DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG, HWND, LPCRECT) noexcept {
    CSelfRef hold(static_cast<IOleObject*>(this));
    switch (verb) {
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_INPLACEACTIVATE:
        return ActivateInPlace(activeSite, true);
    case OLEIVERB_UIACTIVATE: {
        const HRESULT hr = ActivateInPlace(activeSite, true);
        return FAILED(hr) ? hr : ActivateUI();
    }
    case OLEIVERB_HIDE:
        if (m_view.Exists()) ::ShowWindow(m_view.GetHwnd(), SW_HIDE);
        return S_OK;
    default:
        break;
    }
    // Verbs of its own the control has none: a positive one does the
    // primary verb, as OLE asks; other negative ones (open, discard undo
    // state, properties) are not offered.
    if (verb > 0) {
        const HRESULT hr = ActivateInPlace(activeSite, true);
        return FAILED(hr) ? hr : OLEOBJ_S_INVALIDVERB;
    }
    return E_NOTIMPL;
}

STDMETHODIMP CControlBase::EnumVerbs(IEnumOLEVERB** verbs) noexcept {
    if (verbs) *verbs = nullptr;
    return OLEOBJ_E_NOVERBS;
}

STDMETHODIMP CControlBase::GetUserClassID(CLSID* clsid) noexcept {
    if (!clsid) return E_POINTER;
    *clsid = m_traits.classId;
    return S_OK;
}

STDMETHODIMP CControlBase::GetUserType(DWORD, LPOLESTR* userType) noexcept {
    if (userType) *userType = nullptr;
    return OLE_S_USEREG;
}

STDMETHODIMP CControlBase::SetExtent(DWORD aspect, SIZEL* size) noexcept {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    m_extent = *size;
    return S_OK;
}

STDMETHODIMP CControlBase::GetExtent(DWORD aspect, SIZEL* size) noexcept {
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return E_FAIL;
    *size = m_extent;
    return S_OK;
}

STDMETHODIMP CControlBase::Advise(IAdviseSink* sink, DWORD* connection) noexcept {
    if (!connection) return E_POINTER;
    *connection = 0;
    if (!m_adviseHolder) {
        const HRESULT hr = ::CreateOleAdviseHolder(m_adviseHolder.put());
        if (FAILED(hr)) return hr;
    }
    return m_adviseHolder->Advise(sink, connection);
}

STDMETHODIMP CControlBase::Unadvise(DWORD connection) noexcept {
    return m_adviseHolder ? m_adviseHolder->Unadvise(connection) : OLE_E_NOCONNECTION;
}

STDMETHODIMP CControlBase::EnumAdvise(IEnumSTATDATA** advise) noexcept {
    if (!advise) return E_POINTER;
    *advise = nullptr;
    if (!m_adviseHolder) {
        const HRESULT hr = ::CreateOleAdviseHolder(m_adviseHolder.put());
        if (FAILED(hr)) return hr;
    }
    return m_adviseHolder->EnumAdvise(advise);
}

STDMETHODIMP CControlBase::GetMiscStatus(DWORD, DWORD* status) noexcept {
    if (!status) return E_POINTER;
    *status = kMiscStatus;
    return S_OK;
}

// --- in-place activation ----------------------------------------------------------

HRESULT CControlBase::ActivateInPlace(IOleClientSite* activeSite, bool show) noexcept {
    if (m_inPlaceActive && m_view.Exists()) {
        if (show) ::ShowWindow(m_view.GetHwnd(), SW_SHOWNA);
        return S_OK;
    }
    // Active, but the host destroyed the window under us: start again.
    if (m_inPlaceActive) InPlaceDeactivate();

    IOleClientSite* site = m_clientSite ? m_clientSite.get() : activeSite;
    if (!site) return E_UNEXPECTED;
    ComPtr<IOleInPlaceSite> inPlaceSite;
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, inPlaceSite.put_void())) || !inPlaceSite)
        return E_NOINTERFACE;
    if (inPlaceSite->CanInPlaceActivate() != S_OK) return E_FAIL;
    HRESULT hr = inPlaceSite->OnInPlaceActivate();
    if (FAILED(hr)) return hr;

    HWND parent = nullptr;
    ComPtr<IOleInPlaceFrame> frame;
    ComPtr<IOleInPlaceUIWindow> uiWindow;
    RECT pos{};
    RECT clip{};
    OLEINPLACEFRAMEINFO frameInfo{};
    frameInfo.cb = sizeof(frameInfo);
    hr = inPlaceSite->GetWindow(&parent);
    if (SUCCEEDED(hr)) hr = inPlaceSite->GetWindowContext(frame.put(), uiWindow.put(), &pos, &clip, &frameInfo);
    if (SUCCEEDED(hr) && !parent) hr = E_UNEXPECTED;
    if (SUCCEEDED(hr)) {
        const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (show ? WS_VISIBLE : 0);
        if (!m_view.Create(m_traits.viewClass, style, 0, pos, parent)) hr = E_FAIL;
    }
    if (FAILED(hr)) {
        inPlaceSite->OnInPlaceDeactivate();
        return hr;
    }
    m_inPlaceSite = std::move(inPlaceSite);
    m_frame = std::move(frame);
    m_uiWindow = std::move(uiWindow);
    m_inPlaceActive = true;
    SetObjectRects(&pos, &clip);
    UpdateFrameTimer(m_view.GetHwnd());
    return S_OK;
}

HRESULT CControlBase::ActivateUI() noexcept {
    if (m_uiActive) return S_OK;
    if (!m_inPlaceSite) return E_UNEXPECTED;
    const HRESULT hr = m_inPlaceSite->OnUIActivate();
    if (FAILED(hr)) return hr;
    m_uiActive = true;
    IOleInPlaceActiveObject* active = this;
    if (m_frame) m_frame->SetActiveObject(active, nullptr);
    if (m_uiWindow) m_uiWindow->SetActiveObject(active, nullptr);
    const HWND view = m_view.GetHwnd();
    if (view && ::GetFocus() != view) FocusWindow(view);
    return S_OK;
}

STDMETHODIMP CControlBase::GetWindow(HWND* hwnd) noexcept {
    if (!hwnd) return E_POINTER;
    *hwnd = m_view.GetHwnd();
    return *hwnd ? S_OK : E_FAIL;
}

STDMETHODIMP CControlBase::InPlaceDeactivate() noexcept {
    if (!m_inPlaceActive) return S_OK;
    CSelfRef hold(static_cast<IOleObject*>(this));
    UIDeactivate();
    m_inPlaceActive = false;
    m_fullScreen.Destroy();
    m_view.Destroy();
    m_frame.reset();
    m_uiWindow.reset();
    ComPtr<IOleInPlaceSite> site = std::move(m_inPlaceSite);
    if (site) site->OnInPlaceDeactivate();
    return S_OK;
}

STDMETHODIMP CControlBase::UIDeactivate() noexcept {
    if (!m_uiActive) return S_OK;
    CSelfRef hold(static_cast<IOleObject*>(this));
    m_uiActive = false;
    if (m_uiWindow) m_uiWindow->SetActiveObject(nullptr, nullptr);
    if (m_frame) m_frame->SetActiveObject(nullptr, nullptr);
    if (m_inPlaceSite) m_inPlaceSite->OnUIDeactivate(FALSE);
    return S_OK;
}

STDMETHODIMP CControlBase::SetObjectRects(LPCRECT posRect, LPCRECT clipRect) noexcept {
    if (!posRect) return E_POINTER;
    const HWND view = m_view.GetHwnd();
    if (!view) return E_UNEXPECTED;
    ::SetWindowPos(view, nullptr, posRect->left, posRect->top, posRect->right - posRect->left,
                   posRect->bottom - posRect->top, SWP_NOZORDER | SWP_NOACTIVATE);
    // What lies outside the clip rectangle is cut away with a window region.
    HRGN region = nullptr;
    if (clipRect && !::IsRectEmpty(clipRect)) {
        RECT visible{};
        ::IntersectRect(&visible, posRect, clipRect);
        if (!::EqualRect(&visible, posRect)) {
            ::OffsetRect(&visible, -posRect->left, -posRect->top);
            region = ::CreateRectRgnIndirect(&visible);
        }
    }
    // The system owns a region it accepted.
    if (!::SetWindowRgn(view, region, TRUE) && region) ::DeleteObject(region);
    return S_OK;
}

// --- IOleControl, IPersistStreamInit ----------------------------------------------

STDMETHODIMP CControlBase::GetControlInfo(CONTROLINFO* info) noexcept {
    if (!info) return E_POINTER;
    info->cb = sizeof(CONTROLINFO);
    info->hAccel = nullptr;
    info->cAccel = 0;
    info->dwFlags = 0;
    return S_OK;
}

STDMETHODIMP CControlBase::FreezeEvents(BOOL freeze) noexcept {
    if (freeze)
        ++m_freezeCount;
    else if (m_freezeCount > 0)
        --m_freezeCount;
    return S_OK;
}

STDMETHODIMP CControlBase::GetClassID(CLSID* clsid) noexcept {
    if (!clsid) return E_POINTER;
    *clsid = m_traits.classId;
    return S_OK;
}

STDMETHODIMP CControlBase::GetSizeMax(ULARGE_INTEGER* size) noexcept {
    if (!size) return E_POINTER;
    size->QuadPart = 0;
    return S_OK;
}

// --- IViewObject2 -----------------------------------------------------------------

STDMETHODIMP CControlBase::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC hdc, LPCRECTL bounds, LPCRECTL,
                                BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) noexcept {
    if (!hdc || !bounds) return E_INVALIDARG;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    const RECT rect{bounds->left, bounds->top, bounds->right, bounds->bottom};
    try {
        Paint(hdc, rect);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CControlBase::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) noexcept {
    if (colors) *colors = nullptr;
    return S_FALSE;
}

STDMETHODIMP CControlBase::SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) noexcept {
    if (sink) sink->AddRef();
    *m_viewSink.put() = sink;
    m_viewAspects = aspects;
    m_viewFlags = flags;
    return S_OK;
}

STDMETHODIMP CControlBase::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) noexcept {
    if (aspects) *aspects = m_viewAspects;
    if (flags) *flags = m_viewFlags;
    if (sink) GiveOut(m_viewSink.get(), sink);
    return S_OK;
}

STDMETHODIMP CControlBase::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) noexcept {
    return GetExtent(aspect, size);
}

// --- IDispatch --------------------------------------------------------------------

STDMETHODIMP CControlBase::GetTypeInfoCount(UINT* count) noexcept {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CControlBase::GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CControlBase::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept {
    if (!::IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids) return E_POINTER;
    if (count == 0) return S_OK;
    HRESULT hr = S_OK;
    try {
        ids[0] = names[0] ? MemberId(names[0]) : DISPID_UNKNOWN;
    } catch (...) {
        ids[0] = DISPID_UNKNOWN;
    }
    if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    // No member takes named arguments.
    for (UINT i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

STDMETHODIMP CControlBase::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO*, UINT* argErr) noexcept {
    if (!::IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !AcceptsPut(id)) return DISP_E_MEMBERNOTFOUND;
    // A member may answer messages while it waits (a stop joins a worker),
    // and a host may release the control from one of them.
    CSelfRef hold(static_cast<IOleObject*>(this));
    DISPPARAMS noArguments{};
    if (result) ::VariantInit(result);
    // A result nobody asked for still has somewhere to go, and is cleared.
    VARIANT scratch;
    ::VariantInit(&scratch);
    CDispatchCall call(params ? *params : noArguments, result ? result : &scratch, argErr);
    HRESULT hr;
    try {
        hr = InvokeMember(id, flags, call);
    } catch (...) {
        hr = E_OUTOFMEMORY;
    }
    ::VariantClear(&scratch);
    return hr;
}

// --- IProvideClassInfo2, IConnectionPointContainer --------------------------------

STDMETHODIMP CControlBase::GetClassInfo(ITypeInfo** info) noexcept {
    if (info) *info = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CControlBase::GetGUID(DWORD kind, GUID* guid) noexcept {
    if (!guid) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
        *guid = GUID_NULL;
        return E_INVALIDARG;
    }
    *guid = m_traits.eventsIid;
    return S_OK;
}

STDMETHODIMP CControlBase::EnumConnectionPoints(IEnumConnectionPoints** points) noexcept {
    return CreateConnectionPointEnum(&m_point, points);
}

STDMETHODIMP CControlBase::FindConnectionPoint(REFIID riid, IConnectionPoint** point) noexcept {
    if (!point) return E_POINTER;
    if (!::IsEqualIID(riid, m_traits.eventsIid)) {
        *point = nullptr;
        return CONNECT_E_NOCONNECTION;
    }
    GiveOut<IConnectionPoint>(&m_point, point);
    return S_OK;
}

void CControlBase::OnSinkConnected() noexcept { CheckHosted(); }

void CControlBase::CheckHosted() noexcept {
    if (m_hosted || !m_clientSite || !m_point.HasSinks()) return;
    m_hosted = true;
    try {
        OnHosted();
    } catch (...) {
    }
}

// --- events -----------------------------------------------------------------------

void CControlBase::RaiseTextEvent(DISPID id, const std::wstring& text, DWORD delayMs, int tag) {
    QueuedEvent event;
    event.id = id;
    event.isText = true;
    event.text = text;
    event.tag = tag;
    QueueEvent(std::move(event), delayMs);
}

void CControlBase::RaiseNumberEvent(DISPID id, long number, DWORD delayMs, int tag) {
    QueuedEvent event;
    event.id = id;
    event.isText = false;
    event.number = number;
    event.tag = tag;
    QueueEvent(std::move(event), delayMs);
}

void CControlBase::CancelEvents(int tag) {
    m_events.Cancel(tag);
    ScheduleEvents();
}

void CControlBase::QueueEvent(QueuedEvent event, DWORD delayMs) {
    event.due = ::GetTickCount64() + delayMs;
    if (!ControlWindow()) return;
    if (m_events.Add(std::move(event))) ScheduleEvents();
}

HWND CControlBase::ControlWindow() {
    if (!m_notifier.Exists()) m_notifier.Create(m_traits.viewClass, 0, 0, RECT{}, HWND_MESSAGE);
    return m_notifier.GetHwnd();
}

bool CControlBase::SetControlTimer(UINT_PTR id, UINT milliseconds) {
    const HWND window = ControlWindow();
    return window && id >= kFirstControlTimer && SetWindowTimer(window, id, milliseconds) != 0;
}

void CControlBase::KillControlTimer(UINT_PTR id) {
    if (m_notifier.Exists()) KillWindowTimer(m_notifier.GetHwnd(), id);
}

void CControlBase::ScheduleEvents() noexcept {
    const HWND notifier = m_notifier.GetHwnd();
    if (!notifier) return;
    unsigned long long due = 0;
    if (!m_events.NextDue(due)) {
        KillWindowTimer(notifier, kEventTimer);
        return;
    }
    const unsigned long long now = ::GetTickCount64();
    const unsigned long long wait = due > now ? std::min<unsigned long long>(due - now, 0x7FFFFFFF) : 0;
    SetWindowTimer(notifier, kEventTimer, static_cast<UINT>(wait));
}

void CControlBase::DeliverDueEvents() noexcept {
    CSelfRef hold(static_cast<IOleObject*>(this));
    // One at a time: a handler may raise, cancel or close (which empties the
    // queue), and may run a modal loop (a message box) in which the events
    // still waiting must keep their timer.
    QueuedEvent event;
    while (m_events.PopDue(::GetTickCount64(), event)) {
        ScheduleEvents();
        Deliver(event);
    }
    ScheduleEvents();
}

void CControlBase::Deliver(const QueuedEvent& event) noexcept {
    const bool frozen = m_freezeCount > 0;
    try {
        OnEventRaised(event, frozen);
    } catch (...) {
    }
    if (frozen) return;
    VARIANT argument;
    ::VariantInit(&argument);
    if (event.isText) {
        argument.bstrVal = ::SysAllocStringLen(event.text.data(), static_cast<UINT>(event.text.size()));
        if (!argument.bstrVal) return;
        argument.vt = VT_BSTR;
    } else {
        argument.vt = VT_I4;
        argument.lVal = event.number;
    }
    DISPPARAMS params{&argument, nullptr, 1, 0};
    std::vector<ComPtr<IDispatch>> sinks;
    try {
        sinks = m_point.Sinks();
    } catch (...) {
    }
    for (const ComPtr<IDispatch>& sink : sinks)
        sink->Invoke(event.id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
    ::VariantClear(&argument);
}

// --- windows ----------------------------------------------------------------------

bool CControlBase::SetFullScreen(bool on) {
    if (!m_traits.fullScreenClass) return false;
    if (!on) {
        m_fullScreen.Destroy();
        return true;
    }
    if (m_fullScreen.Exists()) return true;
    const HWND view = m_view.GetHwnd();
    const HMONITOR monitor = view ? ::MonitorFromWindow(view, MONITOR_DEFAULTTONEAREST)
                                  : ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!::GetMonitorInfoW(monitor, &info)) return false;
    // Owned by the host's top-level window: it stays above it, goes with
    // it, and the host's message loop finds the host as its parent.
    const HWND owner = view ? ::GetAncestor(view, GA_ROOT) : nullptr;
    if (!m_fullScreen.Create(m_traits.fullScreenClass, WS_POPUP | WS_CLIPCHILDREN, 0, info.rcMonitor, owner))
        return false;
    ::ShowWindow(m_fullScreen.GetHwnd(), SW_SHOW);
    UpdateFrameTimer(m_fullScreen.GetHwnd());
    return true;
}

void CControlBase::UpdateFrameTimer(HWND hwnd) noexcept {
    if (!hwnd) return;
    if (IsAnimated())
        SetWindowTimer(hwnd, kFrameTimer, kFrameMs);
    else
        KillWindowTimer(hwnd, kFrameTimer);
}

void CControlBase::AnimationChanged() {
    UpdateFrameTimer(m_view.GetHwnd());
    UpdateFrameTimer(m_fullScreen.GetHwnd());
    Redraw();
}

void CControlBase::Redraw() {
    if (m_view.Exists()) ::InvalidateRect(m_view.GetHwnd(), nullptr, FALSE);
    if (m_fullScreen.Exists()) ::InvalidateRect(m_fullScreen.GetHwnd(), nullptr, FALSE);
}

void CControlBase::RedrawNow() {
    Redraw();
    if (m_view.Exists()) ::UpdateWindow(m_view.GetHwnd());
    if (m_fullScreen.Exists()) ::UpdateWindow(m_fullScreen.GetHwnd());
}

void CControlBase::PaintWindow(HWND hwnd) noexcept {
    PaintDC dc(hwnd);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    try {
        if (PaintsEachPixelOnce()) {
            Paint(dc.get(), client);
            return;
        }
        CMemoryDC memory(dc.get(), client);
        Paint(memory.get(), client);
    } catch (...) {
    }
}

bool CControlBase::OnWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept {
    switch (msg) {
    case WM_TIMER:
        if (hwnd == m_notifier.GetHwnd() && wParam == kEventTimer) {
            DeliverDueEvents();
            return true;
        }
        if (hwnd == m_notifier.GetHwnd() && wParam >= kFirstControlTimer) {
            CSelfRef hold(static_cast<IOleObject*>(this));
            try {
                OnControlTimer(wParam);
            } catch (...) {
            }
            return true;
        }
        if (wParam == kFrameTimer) {
            ::InvalidateRect(hwnd, nullptr, FALSE);
            return true;
        }
        return false;
    case WM_ERASEBKGND:
        result = 1;  // WM_PAINT covers every pixel
        return true;
    case WM_PAINT:
        PaintWindow(hwnd);
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
        // Keys typed while the full-screen window is active go on to the
        // host's window, whose message loop decides (Esc leaves full
        // screen there).
        if (hwnd == m_fullScreen.GetHwnd()) {
            const HWND owner = ::GetWindow(hwnd, GW_OWNER);
            if (owner) ::PostMessageW(owner, msg, wParam, lParam);
            return true;
        }
        return false;
    case WM_PRINTCLIENT: {
        RECT client{};
        ::GetClientRect(hwnd, &client);
        try {
            Paint(reinterpret_cast<HDC>(wParam), client);
        } catch (...) {
        }
        return true;
    }
    default:
        if (msg >= WM_APP && msg <= 0xBFFF && hwnd == m_notifier.GetHwnd()) {
            CSelfRef hold(static_cast<IOleObject*>(this));
            try {
                return OnControlMessage(msg, wParam, lParam, result);
            } catch (...) {
                return true;
            }
        }
        return false;
    }
}

}  // namespace vexa::component
