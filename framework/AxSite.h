// The container side of one hosted ActiveX control: a single COM object that
// is the control's client site, in-place site, in-place frame, control site
// and ambient-property dispatch, with the event sink and the host window as
// its parts. CAxHost (AxHost.h) is the public face; this header is its
// implementation's.
#pragma once

#include "framework/AxHost.h"
#include "framework/ComPtr.h"
#include "framework/Window.h"

#include <ocidl.h>
#include <oleidl.h>

#include <memory>

namespace vexa {

class CAxSite final : public IOleClientSite,
                      public IOleInPlaceSite,
                      public IOleInPlaceFrame,
                      public IOleControlSite,
                      public IDispatch {
public:
    // A new site with one reference (owned by `out`); false when out of
    // memory.
    static bool New(ComPtr<CAxSite>& out) noexcept;

    // Creates the host window (child `id` of `parent` at `rect`, with
    // `extraStyle`, placed after `insertAfter` in the z-order when given)
    // and the control of `clsid` in place in it. On failure nothing is
    // left: no window, no control.
    bool Create(HWND parent, int id, const RECT& rect, DWORD extraStyle, HWND insertAfter, REFCLSID clsid);
    // Takes the control down in the fixed order and destroys the host
    // window. Safe to call again.
    void Destroy() noexcept;

    bool HasControl() const noexcept { return static_cast<bool>(m_unknown); }
    HWND Hwnd() const noexcept { return m_window.GetHwnd(); }
    IUnknown* Control() const noexcept { return m_unknown.get(); }
    // The control's dispatch interface, with a reference; empty when none.
    ComPtr<IDispatch> Dispatch() const noexcept { return m_dispatch; }
    void SetEventHandler(const CAxHost::EventHandler& handler) { m_handler = handler; }
    // Takes `extension` (may be null) as this site's; before Create only.
    void SetExtension(std::unique_ptr<CAxSiteExtension> extension) noexcept;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;

    // IOleClientSite
    STDMETHODIMP SaveObject() noexcept override;
    STDMETHODIMP GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) noexcept override;
    STDMETHODIMP GetContainer(IOleContainer** container) noexcept override;
    STDMETHODIMP ShowObject() noexcept override;
    STDMETHODIMP OnShowWindow(BOOL show) noexcept override;
    STDMETHODIMP RequestNewObjectLayout() noexcept override;

    // IOleWindow (of both the in-place site and the frame)
    STDMETHODIMP GetWindow(HWND* hwnd) noexcept override;
    STDMETHODIMP ContextSensitiveHelp(BOOL enterMode) noexcept override;

    // IOleInPlaceSite
    STDMETHODIMP CanInPlaceActivate() noexcept override;
    STDMETHODIMP OnInPlaceActivate() noexcept override;
    STDMETHODIMP OnUIActivate() noexcept override;
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT posRect,
                                  LPRECT clipRect, LPOLEINPLACEFRAMEINFO frameInfo) noexcept override;
    STDMETHODIMP Scroll(SIZE extent) noexcept override;
    STDMETHODIMP OnUIDeactivate(BOOL undoable) noexcept override;
    STDMETHODIMP OnInPlaceDeactivate() noexcept override;
    STDMETHODIMP DiscardUndoState() noexcept override;
    STDMETHODIMP DeactivateAndUndo() noexcept override;
    STDMETHODIMP OnPosRectChange(LPCRECT posRect) noexcept override;

    // IOleInPlaceUIWindow
    STDMETHODIMP GetBorder(LPRECT border) noexcept override;
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS widths) noexcept override;
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS widths) noexcept override;
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) noexcept override;

    // IOleInPlaceFrame
    STDMETHODIMP InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) noexcept override;
    STDMETHODIMP SetMenu(HMENU shared, HOLEMENU ole, HWND activeObject) noexcept override;
    STDMETHODIMP RemoveMenus(HMENU shared) noexcept override;
    STDMETHODIMP SetStatusText(LPCOLESTR text) noexcept override;
    STDMETHODIMP EnableModeless(BOOL enable) noexcept override;
    STDMETHODIMP TranslateAccelerator(LPMSG msg, WORD id) noexcept override;

    // IOleControlSite
    STDMETHODIMP OnControlInfoChanged() noexcept override;
    STDMETHODIMP LockInPlaceActive(BOOL lock) noexcept override;
    STDMETHODIMP GetExtendedControl(IDispatch** dispatch) noexcept override;
    STDMETHODIMP TransformCoords(POINTL* himetric, POINTF* container, DWORD flags) noexcept override;
    STDMETHODIMP TranslateAccelerator(MSG* msg, DWORD modifiers) noexcept override;
    STDMETHODIMP OnFocus(BOOL gotFocus) noexcept override;
    STDMETHODIMP ShowPropertyFrame() noexcept override;

    // IDispatch: the ambient properties
    STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) noexcept override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) noexcept override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excep, UINT* argErr) noexcept override;

private:
    // The dispatch interface the control's default source interface is
    // advised to. Its own COM identity (its IDispatch is not the ambient
    // one), its reference count the site's: the site lives while the
    // control holds the sink.
    class CEventSink final : public IDispatch {
    public:
        explicit CEventSink(CAxSite& site) noexcept : m_site(site) {}
        IID m_iid = IID_NULL;  // the source interface advised

        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
        STDMETHODIMP_(ULONG) AddRef() noexcept override { return m_site.AddRef(); }
        STDMETHODIMP_(ULONG) Release() noexcept override { return m_site.Release(); }
        STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override;
        STDMETHODIMP GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) noexcept override;
        STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                   DISPID* ids) noexcept override;
        STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                            EXCEPINFO* excep, UINT* argErr) noexcept override;

    private:
        CAxSite& m_site;
    };

    // The child window the control lives in. It carries the control id, so
    // the dialog finds, moves, shows and hides it like any control.
    class CHostWindow final : public CWindow {
    public:
        explicit CHostWindow(CAxSite& site) noexcept : m_site(site) {}
        // Offers keys to the control's accelerators first (the modal loop
        // offers each message to its target window and the target's
        // parents, and the control's own window is a child of this one).
        bool PreTranslateMessage(MSG& msg) override;

    protected:
        bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    private:
        CAxSite& m_site;
    };

    CAxSite() noexcept : m_sink(*this), m_window(*this) {}
    ~CAxSite();

    bool CreateControl(REFCLSID clsid);
    bool InitNew();
    void AdviseEvents();
    bool FindSourceInterface(IID& iid) const;
    // Puts the control at the host window's whole client area.
    void FitToWindow() noexcept;
    void ReleaseControl() noexcept;
    bool TranslateKey(MSG& msg) noexcept;
    RECT ClientRect() const noexcept;

    LONG m_refs = 1;
    CEventSink m_sink;
    CHostWindow m_window;
    CAxHost::EventHandler m_handler;
    // Asked for the interfaces the site does not know; deleted with the
    // site.
    std::unique_ptr<CAxSiteExtension> m_extension;

    ComPtr<IUnknown> m_unknown;
    ComPtr<IOleObject> m_oleObject;
    ComPtr<IOleInPlaceObject> m_inPlaceObject;
    ComPtr<IOleInPlaceActiveObject> m_activeObject;    // asked of the control at creation
    ComPtr<IOleInPlaceActiveObject> m_uiActiveObject;  // handed over by SetActiveObject
    ComPtr<IDispatch> m_dispatch;
    ComPtr<IConnectionPoint> m_connectionPoint;
    DWORD m_dwCookie = 0;

    bool m_bClientSiteSet = false;
    bool m_bInPlaceActive = false;
    bool m_bReleasing = false;
    bool m_bFitting = false;
};

}  // namespace vexa
