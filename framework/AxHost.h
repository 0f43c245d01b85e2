// Hosting an ActiveX control in one of our windows, without ATL or MFC: a
// child host window that takes the place of a template control (same id and
// rectangle), a client site around the control, in-place activation, calls
// and property access by dispatch id, and the control's events delivered by
// dispatch id; a container that must answer more of the control's questions
// adds interfaces to the site through a site extension. Window thread only:
// the control lives in the apartment of the thread that created it.
#pragma once

#include "framework/ComPtr.h"

#include <oaidl.h>
#include <ocidl.h>

#include <functional>
#include <memory>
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

// More interfaces for the site of one control (a web browser's document
// host UI handler, say). It is part of the site, not a COM object of its
// own: the site asks it for every interface it does not answer itself, and
// each of its interfaces answers QueryInterface, AddRef and Release through
// the site's (SiteQueryInterface and the others below), so the site and its
// extension are one COM identity with one reference count. The site owns it
// and deletes it when its own last reference goes, which may be after the
// host was destroyed (the control may still hold the site).
class CAxSiteExtension {
public:
    CAxSiteExtension() = default;
    virtual ~CAxSiteExtension();
    CAxSiteExtension(const CAxSiteExtension&) = delete;
    CAxSiteExtension& operator=(const CAxSiteExtension&) = delete;

    // The extension's interface `riid`, without a reference (the site adds
    // it), or null. Never asked for IUnknown or for any interface the site
    // answers itself.
    virtual void* QueryExtension(REFIID riid) noexcept = 0;

protected:
    // The site's own IUnknown methods. Before the extension is given to a
    // site they answer E_UNEXPECTED and a count of 1.
    HRESULT SiteQueryInterface(REFIID riid, void** ppv) noexcept;
    ULONG SiteAddRef() noexcept;
    ULONG SiteRelease() noexcept;
    // The site's host window (the control's parent), or null.
    HWND SiteWindow() const noexcept;

private:
    friend class CAxSite;
    CAxSite* m_pSite = nullptr;  // the owner: lives as long as this object
};

class CAxHost {
public:
    // Receives each event of the control: its dispatch id and arguments (in
    // the order DISPPARAMS holds them, that is last argument first).
    using EventHandler = std::function<void(DISPID id, const DISPPARAMS& params)>;
    // Makes the extension for a new site; null for none.
    using SiteExtensionFactory = std::function<std::unique_ptr<CAxSiteExtension>()>;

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
    // Every later Create gives its new site an extension made by `factory`
    // (the control sees the extension's interfaces from its first call on
    // the site). A site already created keeps what it has.
    void SetSiteExtensionFactory(SiteExtensionFactory factory);

    // The control itself (for tests and special calls).
    IUnknown* Control() const noexcept;

private:
    // A new site with the event handler and an extension from the factory.
    bool NewSite(ComPtr<CAxSite>& site);
    // The control's dispatch interface for a call from this thread.
    ComPtr<IDispatch> DispatchForCall(const char* call) const;

    // The site is a COM object: the control holds references to it too.
    // One reference here, from a successful Create until Destroy.
    ComPtr<CAxSite> m_site;
    EventHandler m_handler;
    SiteExtensionFactory m_extensionFactory;
};

}  // namespace vexa
