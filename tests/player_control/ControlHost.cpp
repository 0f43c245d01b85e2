// The test container's pieces.
#include "tests/player_control/ControlHost.h"

#include "framework/Text.h"
#include "tests/support/Processes.h"

#include <oleauto.h>

#include <new>

namespace vexa::control_test {

namespace {

// Takes over the one reference that a newly made CEventSink or CTestSite starts with (m_cRef = 1)
// by storing the pointer through put(), so the returned owner holds that single reference; a null
// from a failed nothrow new gives an empty owner, which Create checks.
template <typename T>
ComPtr<T> Adopt(T* created) {
    ComPtr<T> owner;
    *owner.put() = created;
    return owner;
}

}  // namespace

// --- Var, Call ---------------------------------------------------------------------

std::wstring Var::Text() const {
    Var converted;
    // Converts into a fresh Var that frees the BSTR when it goes; const_cast only because the API
    // takes a non-const source. A BSTR result with a null pointer also gives "<not text>".
    if (FAILED(::VariantChangeType(&converted.v, const_cast<VARIANT*>(&v), 0, VT_BSTR)) || !converted.v.bstrVal) return L"<not text>";
    return std::wstring(converted.v.bstrVal, ::SysStringLen(converted.v.bstrVal));
}

long Var::Long(long fallback) const {
    Var converted;
    // A value that does not convert to VT_I4, such as the text L"abc", returns `fallback` (-1 by
    // default); L"42" returns 42.
    if (FAILED(::VariantChangeType(&converted.v, const_cast<VARIANT*>(&v), 0, VT_I4))) return fallback;
    return converted.v.lVal;
}

HRESULT Call(IDispatch* dispatch, DISPID id, std::vector<Var> args, Var* result, WORD flags, UINT* argErr) {
    if (!dispatch) return E_POINTER;
    // DISPPARAMS holds the arguments last first; the copies share the
    // owned values, which `args` frees.
    std::vector<VARIANT> reversed;
    // For args {a, b} this gives rgvarg {b, a}, so rgvarg[0] is the last argument. These are
    // bitwise copies, so `reversed` must never be cleared: the Vars in `args` free the values when
    // Call returns.
    for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->v);
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // A property put needs exactly one named argument, DISPID_PROPERTYPUT; `named` stays in scope
    // until Invoke returns.
    DISPID named = DISPID_PROPERTYPUT;
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    // Clears any earlier value so a reused result Var does not leak its old BSTR when Invoke
    // writes over it.
    if (result) ::VariantClear(&result->v);
    return dispatch->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result ? &result->v : nullptr,
                            nullptr, argErr);
}

// --- CEventSink --------------------------------------------------------------------

STDMETHODIMP CEventSink::QueryInterface(REFIID riid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    // Also answers for m_events, the interface the connection point advises with, so a source that
    // queries the sink for it gets this object.
    if (::IsEqualIID(riid, IID_IUnknown) || ::IsEqualIID(riid, IID_IDispatch) || ::IsEqualIID(riid, m_events)) {
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEventSink::Release() noexcept {
    const ULONG count = --m_cRef;
    // The destructor is private, so reaching zero here is the only way a sink is freed.
    if (count == 0) delete this;
    return count;
}

STDMETHODIMP CEventSink::GetTypeInfoCount(UINT* count) noexcept {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                                UINT*) noexcept {
    try {
        Event event{id, std::wstring(), 0};
        // Only a call with exactly one argument has its value recorded. A null BSTR or any other
        // type, including by-reference ones, records a marker text instead, and `number` stays 0.
        if (params && params->cArgs == 1 && params->rgvarg) {
            const VARIANT& argument = params->rgvarg[0];
            if (argument.vt == VT_BSTR && argument.bstrVal)
                event.text.assign(argument.bstrVal, ::SysStringLen(argument.bstrVal));
            else if (argument.vt == VT_I4)
                event.number = argument.lVal;
            else
                event.text = L"<unexpected argument type>";
        } else {
            event.text = L"<unexpected argument count>";
        }
        received.push_back(event);
        // The event is pushed first, so the callback already finds it in `received`. An exception
        // from either step becomes E_OUTOFMEMORY and never leaves Invoke.
        if (onEvent) onEvent(event);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

int CEventSink::Find(const std::wstring& part) const {
    // Scans oldest first. Number-only events have empty text, so an empty `part` matches index 0
    // as soon as any event is recorded.
    for (size_t i = 0; i < received.size(); ++i)
        if (received[i].text.find(part) != std::wstring::npos) return static_cast<int>(i);
    return -1;
}

// --- CTestSite ---------------------------------------------------------------------

STDMETHODIMP CTestSite::QueryInterface(REFIID riid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    // IUnknown always goes through the IOleClientSite base and IOleWindow through the
    // IOleInPlaceSite base, so each query for the same IID returns the same pointer.
    if (::IsEqualIID(riid, IID_IUnknown) || ::IsEqualIID(riid, IID_IOleClientSite))
        *ppv = static_cast<IOleClientSite*>(this);
    else if (::IsEqualIID(riid, IID_IOleWindow) || ::IsEqualIID(riid, IID_IOleInPlaceSite))
        *ppv = static_cast<IOleInPlaceSite*>(this);
    else
        *ppv = nullptr;
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CTestSite::Release() noexcept {
    const ULONG count = --m_cRef;
    if (count == 0) delete this;
    return count;
}

STDMETHODIMP CTestSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) noexcept {
    // Out pointers are nulled even on failure so the caller never reads garbage.
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CTestSite::GetContainer(IOleContainer** container) noexcept {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CTestSite::GetWindow(HWND* hwnd) noexcept {
    if (!hwnd) return E_POINTER;
    *hwnd = m_host;
    return S_OK;
}

STDMETHODIMP CTestSite::OnInPlaceActivate() noexcept {
    // These counters let a test check how often the control activated and deactivated, in either
    // mode.
    ++inPlaceActivations;
    return S_OK;
}

STDMETHODIMP CTestSite::OnUIActivate() noexcept {
    ++uiActivations;
    return S_OK;
}

STDMETHODIMP CTestSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos,
                                         LPRECT clip, LPOLEINPLACEFRAMEINFO info) noexcept {
    // All five out parameters are required; the control gets one rectangle as both position and
    // clip, in host-window coordinates.
    if (!frame || !doc || !pos || !clip || !info) return E_POINTER;
    // No frame or document window: this container has no menus or tools.
    *frame = nullptr;
    *doc = nullptr;
    *pos = m_rect;
    *clip = m_rect;
    info->fMDIApp = FALSE;
    // No accelerators, and the host window acts as the frame window.
    info->hwndFrame = m_host;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP CTestSite::OnUIDeactivate(BOOL) noexcept {
    ++uiDeactivations;
    return S_OK;
}

STDMETHODIMP CTestSite::OnInPlaceDeactivate() noexcept {
    ++inPlaceDeactivations;
    return S_OK;
}

// --- CHostWindow -------------------------------------------------------------------

bool CHostWindow::Create(const RECT& rect) {
    constexpr wchar_t kClass[] = L"VexaControlTestHost";
    // A false result from class registration stops window creation.
    if (!RegisterClass(kClass, CS_HREDRAW | CS_VREDRAW, nullptr, static_cast<HBRUSH>(::GetStockObject(GRAY_BRUSH))))
        return false;
    // Topmost, so the screenshot shows it and not another test's window.
    return CWindow::Create(kClass, L"control host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, WS_EX_TOPMOST, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, nullptr);
}

// --- CHostedControl ----------------------------------------------------------------

HRESULT CHostedControl::Create(const CLSID& clsid, HWND host, const RECT& rect, bool activate) {
    // Kept for Activate, which passes the host and rectangle to DoVerb.
    m_host = host;
    m_rect = rect;
    // Creates an in-process server only; a class that is only registered out of process fails
    // here.
    HRESULT hr = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, m_object.put_void());
    if (FAILED(hr)) return hr;
    hr = m_object.As(m_dispatch);
    if (FAILED(hr)) return hr;
    m_site = Adopt(new (std::nothrow) CTestSite(host, rect));
    if (!m_site) return E_OUTOFMEMORY;
    // The site is set before InitNew, the order the class comment names.
    hr = m_object->SetClientSite(m_site.get());
    if (FAILED(hr)) return hr;
    ComPtr<IPersistStreamInit> persist;
    // A control without IPersistStreamInit fails Create at this point.
    hr = m_object.As(persist);
    if (SUCCEEDED(hr)) hr = persist->InitNew();
    if (FAILED(hr)) return hr;

    // The event interface as a container learns it.
    ComPtr<IProvideClassInfo2> classInfo;
    hr = m_object.As(classInfo);
    // Asks for the default source dispinterface; the sink below answers QueryInterface for that
    // IID.
    if (SUCCEEDED(hr)) hr = classInfo->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &m_eventsIid);
    if (FAILED(hr)) return hr;
    ComPtr<IConnectionPointContainer> container;
    hr = m_object.As(container);
    if (SUCCEEDED(hr)) hr = container->FindConnectionPoint(m_eventsIid, m_point.put());
    if (FAILED(hr)) return hr;
    m_sink = Adopt(new (std::nothrow) CEventSink(m_eventsIid));
    if (!m_sink) return E_OUTOFMEMORY;
    // m_cookie stays 0 unless Advise succeeds, and the destructor unadvises only when it is
    // nonzero. After any early failure the destructor still tears down whatever was built.
    hr = m_point->Advise(static_cast<IDispatch*>(m_sink.get()), &m_cookie);
    if (FAILED(hr)) return hr;
    // With activate false, a test can call Activate itself, for example with another verb.
    return activate ? Activate() : S_OK;
}

HRESULT CHostedControl::Activate(LONG verb) {
    if (!m_object) return E_UNEXPECTED;
    // E_UNEXPECTED when Create never made the object.
    return m_object->DoVerb(verb, nullptr, m_site.get(), 0, m_host, &m_rect);
}

HWND CHostedControl::View() const {
    ComPtr<IOleInPlaceObject> inPlace;
    HWND hwnd = nullptr;
    // Null when the object has no IOleInPlaceObject or GetWindow fails, for example before
    // activation.
    if (m_object && SUCCEEDED(m_object.As(inPlace)) && SUCCEEDED(inPlace->GetWindow(&hwnd))) return hwnd;
    return nullptr;
}

CHostedControl::~CHostedControl() {
    if (!m_object) return;
    ComPtr<IOleInPlaceObject> inPlace;
    if (SUCCEEDED(m_object.As(inPlace))) inPlace->InPlaceDeactivate();
    if (m_point && m_cookie) m_point->Unadvise(m_cookie);
    m_point.reset();
    m_object->SetClientSite(nullptr);
    m_object->Close(OLECLOSE_NOSAVE);
    m_dispatch.reset();
    // m_sink and m_site are released after this, by member destruction, so the site and sink
    // outlive the object's last reference held here.
    m_object.reset();
}

// --- registration ------------------------------------------------------------------

using RegisterFn = HRESULT(STDAPICALLTYPE*)();

CRegisteredServer::CRegisteredServer(const wchar_t* fileName)
    : m_module(::LoadLibraryW(test::BuildPath(std::wstring(L"components\\") + fileName).c_str())) {
    if (!m_module) return;
    const auto registerServer = reinterpret_cast<RegisterFn>(
        reinterpret_cast<void*>(::GetProcAddress(m_module.get(), "DllRegisterServer")));
    // Only exactly S_OK counts; S_FALSE or a missing export leaves ok() false.
    m_registered = registerServer && registerServer() == S_OK;
}

HRESULT CRegisteredServer::Unregister() const {
    if (!m_module) return E_UNEXPECTED;
    const auto unregisterServer = reinterpret_cast<RegisterFn>(
        reinterpret_cast<void*>(::GetProcAddress(m_module.get(), "DllUnregisterServer")));
    return unregisterServer ? unregisterServer() : E_UNEXPECTED;
}

// Unregisters even when registration failed and ignores the result; m_module is destroyed after
// this body.
CRegisteredServer::~CRegisteredServer() { Unregister(); }

bool ClassKeyExists(const wchar_t* classIdText) {
    UniqueKey key;
    const std::wstring path = std::wstring(L"CLSID\\") + classIdText;
    // The key is only opened for reading and is closed by UniqueKey.
    return ::RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, key.put()) == ERROR_SUCCESS;
}

std::wstring RegisteredServerPath(const wchar_t* classIdText) {
    const std::wstring path = std::wstring(L"CLSID\\") + classIdText + L"\\InprocServer32";
    wchar_t value[MAX_PATH * 2] = {};
    // One wchar_t is held back from the zero-filled buffer, so the last element always stays a
    // terminator.
    DWORD bytes = sizeof(value) - sizeof(wchar_t);
    // A missing key, a non-string value or a value too long for the buffer all give an empty
    // string.
    if (::RegGetValueW(HKEY_CLASSES_ROOT, path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &bytes) !=
        ERROR_SUCCESS)
        return std::wstring();
    return value;
}

std::vector<std::wstring> ReadLines(const std::wstring& path) {
    std::vector<std::wstring> lines;
    // Sharing write access lets a file that another process still holds open for writing be read.
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return lines;
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) bytes.append(buffer, read);
    size_t start = 0;
    // "a\r\nb\n" gives "a" and "b": a final newline adds no empty line, while "a\n\nb" keeps the
    // empty middle line.
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Each line is decoded as UTF-8 only after its CR is removed.
        lines.push_back(Utf8ToWide(line));
        start = end + 1;
    }
    return lines;
}

}  // namespace vexa::control_test
