// Hosting an ActiveX control in one of our windows, without ATL or MFC: a
// child host window that takes the place of a template control (same id and
// rectangle), a client site around the control, in-place activation, calls
// and property access by dispatch id, and the control's events delivered by
// dispatch id. Window thread only: the control lives in the apartment of the
// thread that created it.
#pragma once

#include "framework/ComPtr.h"

#include <oaidl.h>
#include <ocidl.h>

#include <functional>
#include <string>
#include <vector>

namespace vexa {

class CAxSite;

// A VARIANT that clears itself; copies and moves go through VariantCopy.
class CVariant {
public:
    CVariant() noexcept { ::VariantInit(&m_v); }
    CVariant(long value) noexcept;
    CVariant(int value) noexcept : CVariant(static_cast<long>(value)) {}
    CVariant(bool value) noexcept;
    CVariant(const wchar_t* text);
    ~CVariant() { ::VariantClear(&m_v); }
    CVariant(const CVariant& other);
    CVariant& operator=(const CVariant& other);

    VARIANT* get() noexcept { return &m_v; }
    const VARIANT* get() const noexcept { return &m_v; }
    // Conversions through VariantChangeType; the fallback when that fails.
    long AsLong(long fallback = 0) const;
    bool AsBool(bool fallback = false) const;
    std::wstring AsString() const;

private:
    VARIANT m_v;
};

class CAxHost {
public:
    // Receives each event of the control: its dispatch id and arguments (in
    // the order DISPPARAMS holds them, that is last argument first).
    using EventHandler = std::function<void(DISPID id, const DISPPARAMS& params)>;

    CAxHost();
    ~CAxHost();  // Destroy()
    CAxHost(const CAxHost&) = delete;
    CAxHost& operator=(const CAxHost&) = delete;

    // Creates the control of `clsid` in a host window that takes the place
    // of the dialog control `controlId` of `dialog` (its id, rectangle,
    // visibility and z-order; the placeholder is destroyed). False when the
    // class cannot be created or activated; the placeholder then stays.
    bool CreateInPlaceOf(HWND dialog, int controlId, REFCLSID clsid);
    // The same in a new host window at `rect` of `parent`.
    bool Create(HWND parent, int controlId, const RECT& rect, REFCLSID clsid);
    // In-place deactivation, UI deactivation, events unadvised, site
    // cleared, control closed and released, host window destroyed.
    void Destroy();

    bool IsCreated() const noexcept;
    // The host window (carries the control id); null before Create.
    HWND GetHwnd() const noexcept;
    void Move(const RECT& rect);
    void Show(bool visible);
    bool IsVisible() const;

    // Calls method `id` with `args` (first argument first); `result` may be
    // null.
    HRESULT Invoke(DISPID id, const std::vector<CVariant>& args = {}, CVariant* result = nullptr);
    HRESULT GetProperty(DISPID id, CVariant& result);
    HRESULT PutProperty(DISPID id, const CVariant& value);

    // Events arrive on the window thread while the control runs.
    void SetEventHandler(EventHandler handler);

    // The control itself (for tests and special calls).
    IUnknown* Control() const noexcept;

private:
    // The control's dispatch interface for a call from this thread.
    ComPtr<IDispatch> DispatchForCall(const char* call) const;

    // The site is a COM object: the control holds references to it too.
    // One reference here, from a successful Create until Destroy.
    ComPtr<CAxSite> m_site;
    EventHandler m_handler;
};

}  // namespace vexa
