// The public face of control hosting: VARIANTs that clear themselves, the
// host's creation in place of a dialog control, and calls, properties and
// events by dispatch id. The site itself (AxSite.cpp) does the COM work.
#include "AxHost.h"

#include "framework/AxSite.h"
#include "framework/ThreadAffinity.h"

#include <new>
#include <utility>

namespace vexa {
namespace {

// IDispatch::Invoke with the exception information freed again.
HRESULT CallDispatch(IDispatch* dispatch, DISPID id, WORD flags, DISPPARAMS& params, VARIANT* result) {
    EXCEPINFO excep{};
    UINT argErr = 0;
    const HRESULT hr = dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &excep, &argErr);
    if (hr == DISP_E_EXCEPTION && excep.pfnDeferredFillIn) excep.pfnDeferredFillIn(&excep);
    ::SysFreeString(excep.bstrSource);
    ::SysFreeString(excep.bstrDescription);
    ::SysFreeString(excep.bstrHelpFile);
    return hr;
}

// The source of VariantCopy and VariantChangeType, which the toolchain's
// headers declare without const although neither function changes it.
VARIANTARG* Source(const VARIANT& v) noexcept { return const_cast<VARIANTARG*>(&v); }

}  // namespace

// --- CVariant ------------------------------------------------------------------

CVariant::CVariant(long value) noexcept {
    ::VariantInit(&m_v);
    m_v.vt = VT_I4;
    m_v.lVal = value;
}

CVariant::CVariant(bool value) noexcept {
    ::VariantInit(&m_v);
    m_v.vt = VT_BOOL;
    m_v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

CVariant::CVariant(const wchar_t* text) {
    ::VariantInit(&m_v);
    BSTR copy = ::SysAllocString(text ? text : L"");
    if (!copy) throw std::bad_alloc();
    m_v.vt = VT_BSTR;
    m_v.bstrVal = copy;
}

CVariant::CVariant(const CVariant& other) {
    ::VariantInit(&m_v);
    if (FAILED(::VariantCopy(&m_v, Source(other.m_v)))) throw std::bad_alloc();
}

CVariant& CVariant::operator=(const CVariant& other) {
    if (this == &other) return *this;
    // Copied aside first: a failed copy leaves this one as it was.
    VARIANT copy;
    ::VariantInit(&copy);
    if (FAILED(::VariantCopy(&copy, Source(other.m_v)))) throw std::bad_alloc();
    ::VariantClear(&m_v);
    m_v = copy;
    return *this;
}

long CVariant::AsLong(long fallback) const {
    CVariant converted;
    if (FAILED(::VariantChangeType(converted.get(), Source(m_v), 0, VT_I4))) return fallback;
    return converted.get()->lVal;
}

bool CVariant::AsBool(bool fallback) const {
    CVariant converted;
    if (FAILED(::VariantChangeType(converted.get(), Source(m_v), 0, VT_BOOL))) return fallback;
    return converted.get()->boolVal != VARIANT_FALSE;
}

std::wstring CVariant::AsString() const {
    CVariant converted;
    if (FAILED(::VariantChangeType(converted.get(), Source(m_v), 0, VT_BSTR))) return std::wstring();
    const BSTR text = converted.get()->bstrVal;
    return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
}

// --- CAxHost --------------------------------------------------------------------

CAxHost::CAxHost() = default;

CAxHost::~CAxHost() { Destroy(); }

bool CAxHost::NewSite(ComPtr<CAxSite>& site) {
    std::unique_ptr<CAxSiteExtension> extension;
    if (m_extensionFactory) {
        try {
            extension = m_extensionFactory();
        } catch (...) {
            return false;
        }
    }
    if (!CAxSite::New(site)) return false;
    site->SetEventHandler(m_handler);
    site->SetExtension(std::move(extension));
    return true;
}

bool CAxHost::Create(HWND parent, int controlId, const RECT& rect, REFCLSID clsid) {
    AssertWindowThread(parent, "CAxHost::Create");
    if (m_site) return false;
    ComPtr<CAxSite> site;
    if (!NewSite(site)) return false;
    if (!site->Create(parent, controlId, rect, WS_VISIBLE, nullptr, clsid)) return false;
    m_site = std::move(site);
    return true;
}

bool CAxHost::CreateInPlaceOf(HWND dialog, int controlId, REFCLSID clsid) {
    AssertWindowThread(dialog, "CAxHost::CreateInPlaceOf");
    if (m_site) return false;
    HWND placeholder = ::GetDlgItem(dialog, controlId);
    if (!placeholder) return false;
    RECT rect{};
    ::GetWindowRect(placeholder, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    const auto style = static_cast<DWORD>(::GetWindowLongW(placeholder, GWL_STYLE));

    ComPtr<CAxSite> site;
    if (!NewSite(site)) return false;
    // Created hidden right behind the placeholder in the z-order (so in its
    // place in the tab order too), with its tab stop, group start and
    // disabled state; shown only once the placeholder is gone.
    const DWORD carried = style & (WS_TABSTOP | WS_GROUP | WS_DISABLED);
    if (!site->Create(dialog, controlId, rect, carried, placeholder, clsid)) return false;
    ::DestroyWindow(placeholder);
    if (style & WS_VISIBLE) ::ShowWindow(site->Hwnd(), SW_SHOWNA);
    m_site = std::move(site);
    return true;
}

void CAxHost::Destroy() {
    if (!m_site) return;
    // Taken out first: an event handler that destroys the host again while
    // the teardown runs finds nothing left.
    ComPtr<CAxSite> site = std::move(m_site);
    site->Destroy();
}

bool CAxHost::IsCreated() const noexcept { return m_site && m_site->HasControl(); }

HWND CAxHost::GetHwnd() const noexcept { return m_site ? m_site->Hwnd() : nullptr; }

void CAxHost::Move(const RECT& rect) {
    HWND hwnd = GetHwnd();
    if (!hwnd) return;
    AssertWindowThread(hwnd, "CAxHost::Move");
    // The host window's WM_SIZE puts the control at its new client area.
    ::SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAxHost::Show(bool visible) {
    HWND hwnd = GetHwnd();
    if (!hwnd) return;
    AssertWindowThread(hwnd, "CAxHost::Show");
    ::ShowWindow(hwnd, visible ? SW_SHOWNA : SW_HIDE);
}

bool CAxHost::IsVisible() const {
    HWND hwnd = GetHwnd();
    return hwnd && (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The control lives in the window thread's apartment and answers through
// its window: calls come from that thread only.
ComPtr<IDispatch> CAxHost::DispatchForCall(const char* call) const {
    AssertWindowThread(GetHwnd(), call);
    return m_site ? m_site->Dispatch() : ComPtr<IDispatch>();
}

HRESULT CAxHost::Invoke(DISPID id, const std::vector<CVariant>& args, CVariant* result) {
    ComPtr<IDispatch> dispatch = DispatchForCall("CAxHost::Invoke");
    if (!dispatch) return E_UNEXPECTED;
    // DISPPARAMS holds the last argument first. The VARIANTs are lent, not
    // copied: the callee does not change or free [in] arguments.
    std::vector<VARIANTARG> reversed;
    reversed.reserve(args.size());
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(*it->get());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    if (result) ::VariantClear(result->get());
    return CallDispatch(dispatch.get(), id, DISPATCH_METHOD, params, result ? result->get() : nullptr);
}

HRESULT CAxHost::GetProperty(DISPID id, CVariant& result) {
    ComPtr<IDispatch> dispatch = DispatchForCall("CAxHost::GetProperty");
    if (!dispatch) return E_UNEXPECTED;
    DISPPARAMS params{nullptr, nullptr, 0, 0};
    ::VariantClear(result.get());
    return CallDispatch(dispatch.get(), id, DISPATCH_PROPERTYGET, params, result.get());
}

HRESULT CAxHost::PutProperty(DISPID id, const CVariant& value) {
    ComPtr<IDispatch> dispatch = DispatchForCall("CAxHost::PutProperty");
    if (!dispatch) return E_UNEXPECTED;
    VARIANTARG arg = *value.get();  // lent, as for Invoke
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{&arg, &named, 1, 1};
    return CallDispatch(dispatch.get(), id, DISPATCH_PROPERTYPUT, params, nullptr);
}

void CAxHost::SetEventHandler(EventHandler handler) {
    m_handler = std::move(handler);
    if (m_site) m_site->SetEventHandler(m_handler);
}

void CAxHost::SetSiteExtensionFactory(SiteExtensionFactory factory) { m_extensionFactory = std::move(factory); }

IUnknown* CAxHost::Control() const noexcept { return m_site ? m_site->Control() : nullptr; }

}  // namespace vexa
