// A small container for the control tests: a top-level host window, a site
// that lets a control activate in place in it, an event sink that records
// what arrives, owned VARIANTs for calls by dispatch id, and a registration
// of a built server that is undone when the test ends.
#pragma once

#include "framework/ComPtr.h"
#include "framework/Handles.h"
#include "framework/Window.h"

#include <ocidl.h>
#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

namespace vexa::control_test {

// A VARIANT the test owns; moves, never copies.
class Var {
public:
    Var() noexcept { ::VariantInit(&v); }
    explicit Var(long number) noexcept : Var() {
        v.vt = VT_I4;
        v.lVal = number;
    }
    explicit Var(int number) noexcept : Var(static_cast<long>(number)) {}
    explicit Var(const wchar_t* text) : Var() {
        v.vt = VT_BSTR;
        v.bstrVal = ::SysAllocString(text);
    }
    ~Var() { ::VariantClear(&v); }
    Var(Var&& other) noexcept : v(other.v) { ::VariantInit(&other.v); }
    Var& operator=(Var&&) = delete;
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;

    // The value converted; a fallback when it does not convert.
    std::wstring Text() const;
    long Long(long fallback = -1) const;

    VARIANT v;
};

// Calls member `id` of `dispatch` with `args` (first argument first).
HRESULT Call(IDispatch* dispatch, DISPID id, std::vector<Var> args = {}, Var* result = nullptr,
             WORD flags = DISPATCH_METHOD, UINT* argErr = nullptr);

// Records every event call: its dispatch id and its one argument.
class CEventSink final : public IDispatch {
public:
    struct Event {
        DISPID id;
        std::wstring text;  // a string argument
        long number;        // a numeric argument
    };

    explicit CEventSink(const IID& events) noexcept : m_events(events) {}
    CEventSink(const CEventSink&) = delete;
    CEventSink& operator=(const CEventSink&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_cRef; }
    STDMETHODIMP_(ULONG) Release() noexcept override;
    STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*,
                        UINT*) noexcept override;

    std::vector<Event> received;
    // Called with each event after it was recorded.
    std::function<void(const Event&)> onEvent;
    // Index of the first text event that contains `part`; -1 when none.
    int Find(const std::wstring& part) const;

private:
    ~CEventSink() = default;
    const IID m_events;
    ULONG m_cRef = 1;
};

// The client site and in-place site of one control in the host window.
class CTestSite final : public IOleClientSite, public IOleInPlaceSite {
public:
    CTestSite(HWND host, const RECT& rect) noexcept : m_host(host), m_rect(rect) {}
    CTestSite(const CTestSite&) = delete;
    CTestSite& operator=(const CTestSite&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return ++m_cRef; }
    STDMETHODIMP_(ULONG) Release() noexcept override;

    // IOleClientSite
    STDMETHODIMP SaveObject() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) noexcept override;
    STDMETHODIMP GetContainer(IOleContainer** container) noexcept override;
    STDMETHODIMP ShowObject() noexcept override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() noexcept override { return E_NOTIMPL; }

    // IOleWindow, IOleInPlaceSite
    STDMETHODIMP GetWindow(HWND* hwnd) noexcept override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP CanInPlaceActivate() noexcept override { return S_OK; }
    STDMETHODIMP OnInPlaceActivate() noexcept override;
    STDMETHODIMP OnUIActivate() noexcept override;
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                                  LPOLEINPLACEFRAMEINFO info) noexcept override;
    STDMETHODIMP Scroll(SIZE) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) noexcept override;
    STDMETHODIMP OnInPlaceDeactivate() noexcept override;
    STDMETHODIMP DiscardUndoState() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP DeactivateAndUndo() noexcept override { return E_NOTIMPL; }
    STDMETHODIMP OnPosRectChange(LPCRECT) noexcept override { return S_OK; }

    int inPlaceActivations = 0;
    int inPlaceDeactivations = 0;
    int uiActivations = 0;
    int uiDeactivations = 0;

private:
    ~CTestSite() = default;
    HWND m_host;
    RECT m_rect;
    ULONG m_cRef = 1;
};

// A plain top-level window for controls to live in.
class CHostWindow final : public CWindow {
public:
    bool Create(const RECT& rect);

    // Virtual-key codes of the WM_KEYDOWN messages it received.
    std::vector<WPARAM> keysDown;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT&) override {
        if (msg == WM_KEYDOWN) keysDown.push_back(wParam);
        return false;
    }
};

// One control created through COM and hosted the way a container does it:
// client site first, new state, events connected, activated in place.
// Destruction tears down in the fixed order: in-place deactivation, events
// disconnected, site cleared, closed, released.
class CHostedControl {
public:
    CHostedControl() = default;
    ~CHostedControl();
    CHostedControl(const CHostedControl&) = delete;
    CHostedControl& operator=(const CHostedControl&) = delete;

    // S_OK when every step succeeded; `activate` false stops before DoVerb.
    HRESULT Create(const CLSID& clsid, HWND host, const RECT& rect, bool activate = true);
    HRESULT Activate(LONG verb = OLEIVERB_INPLACEACTIVATE);

    IDispatch* Dispatch() const noexcept { return m_dispatch.get(); }
    IOleObject* Object() const noexcept { return m_object.get(); }
    CEventSink& Sink() const noexcept { return *m_sink.get(); }
    CTestSite& Site() const noexcept { return *m_site.get(); }
    const IID& EventsIid() const noexcept { return m_eventsIid; }
    // The control's in-place window; null while it has none.
    HWND View() const;

    HRESULT Call(DISPID id, std::vector<Var> args = {}, Var* result = nullptr) const {
        return control_test::Call(m_dispatch.get(), id, std::move(args), result);
    }

private:
    HWND m_host = nullptr;
    RECT m_rect{};
    IID m_eventsIid{};
    ComPtr<IOleObject> m_object;
    ComPtr<IDispatch> m_dispatch;
    ComPtr<CTestSite> m_site;
    ComPtr<CEventSink> m_sink;
    ComPtr<IConnectionPoint> m_point;
    DWORD m_cookie = 0;
};

// A built server (build/components/<fileName>) loaded into this process and
// registered; unregistered and unloaded again when this goes.
class CRegisteredServer {
public:
    explicit CRegisteredServer(const wchar_t* fileName);
    ~CRegisteredServer();
    CRegisteredServer(const CRegisteredServer&) = delete;
    CRegisteredServer& operator=(const CRegisteredServer&) = delete;

    bool ok() const noexcept { return m_registered; }
    HRESULT Unregister() const;

private:
    UniqueModule m_module;
    bool m_registered = false;
};

// Whether HKEY_CLASSES_ROOT\CLSID\<classIdText> exists, and its server path.
bool ClassKeyExists(const wchar_t* classIdText);
std::wstring RegisteredServerPath(const wchar_t* classIdText);

// The lines of a UTF-8 text file without their CR LF ends.
std::vector<std::wstring> ReadLines(const std::wstring& path);

}  // namespace vexa::control_test
