// The ActiveX plumbing of the components' controls, without ATL: OLE
// embedding and in-place activation in a window of its own, persistence
// with nothing to persist, drawing through IViewObject2, members by
// dispatch id, and one outgoing event interface behind a connection point.
// A derived control supplies its members, its picture and its events.
//
// Everything runs on the thread that created the object (the apartment of
// the host's window thread): its windows, their timers and every event.
#pragma once

#include "ConnectionPoint.h"
#include "ControlWindow.h"
#include "DispatchCall.h"
#include "EventQueue.h"
#include "ServerModule.h"
#include "framework/ComPtr.h"

#include <ocidl.h>
#include <ole2.h>

#include <new>
#include <string>

namespace vexa::component {

class CControlBase : public IOleObject,
                     public IOleInPlaceObject,
                     public IOleInPlaceActiveObject,
                     public IOleControl,
                     public IPersistStreamInit,
                     public IViewObject2,
                     public IDispatch,
                     public IProvideClassInfo2,
                     public IConnectionPointContainer,
                     protected CControlWindow::Handler,
                     protected CConnectionPoint::Listener {
public:
    struct Traits {
        CLSID classId;
        IID eventsIid;
        const wchar_t* viewClass;        // class of the in-place window
        const wchar_t* fullScreenClass;  // null: no full-screen display
        SIZE naturalSize;                // pixels, the extent before SetExtent
    };

    static constexpr UINT kFrameMs = 40;  // 25 frames a second while animated
    static constexpr UINT_PTR kFirstControlTimer = 16;  // timer ids below are the base's
    static constexpr DWORD kMiscStatus =
        OLEMISC_SETCLIENTSITEFIRST | OLEMISC_RECOMPOSEONRESIZE | OLEMISC_INSIDEOUT | OLEMISC_ACTIVATEWHENVISIBLE;

    CControlBase(const CControlBase&) = delete;
    CControlBase& operator=(const CControlBase&) = delete;

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override;
    STDMETHODIMP_(ULONG) AddRef() noexcept override;
    STDMETHODIMP_(ULONG) Release() noexcept override;

    // IOleObject
    STDMETHODIMP SetClientSite(IOleClientSite* site) noexcept override;
    STDMETHODIMP GetClientSite(IOleClientSite** site) noexcept override;
    STDMETHODIMP SetHostNames(LPCOLESTR, LPCOLESTR) noexcept override { return S_OK; }
    STDMETHODIMP Close(DWORD saveOption) noexcept override;
    STDMETHODIMP SetMoniker(DWORD, IMoniker*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) noexcept override;
    STDMETHODIMP InitFromData(IDataObject*, BOOL, DWORD) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP GetClipboardData(DWORD, IDataObject** data) noexcept override;
    STDMETHODIMP DoVerb(LONG verb, LPMSG msg, IOleClientSite* activeSite, LONG index, HWND parent,
                        LPCRECT posRect) noexcept override;
    STDMETHODIMP EnumVerbs(IEnumOLEVERB** verbs) noexcept override;
    STDMETHODIMP Update() noexcept override { return S_OK; }
    STDMETHODIMP IsUpToDate() noexcept override { return S_OK; }
    STDMETHODIMP GetUserClassID(CLSID* clsid) noexcept override;
    STDMETHODIMP GetUserType(DWORD, LPOLESTR* userType) noexcept override;
    STDMETHODIMP SetExtent(DWORD aspect, SIZEL* size) noexcept override;
    STDMETHODIMP GetExtent(DWORD aspect, SIZEL* size) noexcept override;
    STDMETHODIMP Advise(IAdviseSink* sink, DWORD* connection) noexcept override;
    STDMETHODIMP Unadvise(DWORD connection) noexcept override;
    STDMETHODIMP EnumAdvise(IEnumSTATDATA** advise) noexcept override;
    STDMETHODIMP GetMiscStatus(DWORD aspect, DWORD* status) noexcept override;
    STDMETHODIMP SetColorScheme(LOGPALETTE*) noexcept override { return E_NOTIMPL; }

    // IOleWindow (of both in-place interfaces)
    STDMETHODIMP GetWindow(HWND* hwnd) noexcept override;
    STDMETHODIMP ContextSensitiveHelp(BOOL) noexcept override { return E_NOTIMPL; }

    // IOleInPlaceObject
    STDMETHODIMP InPlaceDeactivate() noexcept override;
    STDMETHODIMP UIDeactivate() noexcept override;
    STDMETHODIMP SetObjectRects(LPCRECT posRect, LPCRECT clipRect) noexcept override;
    STDMETHODIMP ReactivateAndUndo() noexcept override { return E_NOTIMPL; }

    // IOleInPlaceActiveObject: no accelerators, no tool space of its own.
    STDMETHODIMP TranslateAccelerator(LPMSG) noexcept override { return S_FALSE; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) noexcept override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) noexcept override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) noexcept override { return S_OK; }

    // IOleControl
    STDMETHODIMP GetControlInfo(CONTROLINFO* info) noexcept override;
    STDMETHODIMP OnMnemonic(LPMSG) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP OnAmbientPropertyChange(DISPID) noexcept override { return S_OK; }
    STDMETHODIMP FreezeEvents(BOOL freeze) noexcept override;

    // IPersistStreamInit: nothing is kept, so every stream is as good as new.
    STDMETHODIMP GetClassID(CLSID* clsid) noexcept override;
    STDMETHODIMP IsDirty() noexcept override { return S_FALSE; }
    STDMETHODIMP Load(LPSTREAM) noexcept override { return S_OK; }
    STDMETHODIMP Save(LPSTREAM, BOOL) noexcept override { return S_OK; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* size) noexcept override;
    STDMETHODIMP InitNew() noexcept override { return S_OK; }

    // IViewObject2
    STDMETHODIMP Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target, HDC targetInfo,
                      HDC hdc, LPCRECTL bounds, LPCRECTL metafileBounds, BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                      ULONG_PTR contArg) noexcept override;
    STDMETHODIMP GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colors) noexcept override;
    STDMETHODIMP Freeze(DWORD, LONG, void*, DWORD*) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP Unfreeze(DWORD) noexcept override { return E_NOTIMPL; }
    STDMETHODIMP SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) noexcept override;
    STDMETHODIMP GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) noexcept override;
    STDMETHODIMP GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, LPSIZEL size) noexcept override;

    // IDispatch: no type information; names and ids come from the control.
    STDMETHODIMP GetTypeInfoCount(UINT* count) noexcept override;
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) noexcept override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) noexcept override;
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argErr) noexcept override;

    // IProvideClassInfo2: the event interface, for hosts that bind events.
    STDMETHODIMP GetClassInfo(ITypeInfo** info) noexcept override;
    STDMETHODIMP GetGUID(DWORD kind, GUID* guid) noexcept override;

    // IConnectionPointContainer
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) noexcept override;
    STDMETHODIMP FindConnectionPoint(REFIID riid, IConnectionPoint** point) noexcept override;

protected:
    explicit CControlBase(const Traits& traits) noexcept;
    virtual ~CControlBase();

    // --- what a control supplies -------------------------------------------
    // Member `id` called with `flags` (never a property put: those answer
    // DISP_E_MEMBERNOTFOUND unless AcceptsPut says otherwise).
    virtual HRESULT InvokeMember(DISPID id, WORD flags, CDispatchCall& call) = 0;
    virtual bool AcceptsPut(DISPID) const { return false; }
    // The dispatch id of a member name (case-insensitive); DISPID_UNKNOWN.
    virtual DISPID MemberId(const wchar_t* name) const = 0;
    // The picture of the control in `rect` (its windows and IViewObject::Draw).
    virtual void Paint(HDC dc, const RECT& rect) = 0;
    // Whether the windows redraw every frame (kFrameMs) now.
    virtual bool IsAnimated() const { return false; }
    // Whether Paint now covers every pixel once, so that its windows may
    // skip the memory bitmap that otherwise keeps a picture from flickering.
    virtual bool PaintsEachPixelOnce() const { return false; }
    // Once, the first time the control has a client site and an event sink.
    virtual void OnHosted() {}
    // Each event as it goes out (`frozen`: the host froze events and it was
    // not delivered).
    virtual void OnEventRaised(const QueuedEvent&, bool /*frozen*/) {}
    // The control's own timers (SetControlTimer) and the messages from WM_APP
    // up that its workers send to ControlWindow().
    virtual void OnControlTimer(UINT_PTR /*id*/) {}
    virtual bool OnControlMessage(UINT /*msg*/, WPARAM, LPARAM, LRESULT& /*result*/) { return false; }
    // The host closes the control: workers stop here, before its windows go.
    virtual void OnClosing() {}

    // --- what it may use ----------------------------------------------------
    // Queues an event `delayMs` from now; it goes out from a timer of the
    // control's thread, never inside the call that raised it.
    void RaiseTextEvent(DISPID id, const std::wstring& text, DWORD delayMs, int tag);
    void RaiseNumberEvent(DISPID id, long number, DWORD delayMs, int tag);
    void CancelEvents(int tag);
    // Full-screen display: a pop-up of its own covering the monitor of the
    // in-place window (the primary monitor without one), owned by the
    // host's top-level window and painted like the in-place window. Keys
    // pressed while it is active are posted on to that owner.
    bool SetFullScreen(bool on);
    bool IsFullScreen() const noexcept { return m_fullScreen.Exists(); }
    // Starts or stops the frame timers as IsAnimated says, and repaints.
    void AnimationChanged();
    void Redraw();
    // Repaints the windows now rather than when the thread is idle, so that
    // a new video frame is on the screen before the next one replaces it.
    void RedrawNow();
    // The control's message-only window on its thread, made when first
    // needed (null when it cannot be): workers send their messages there,
    // and the control's timers run on it.
    HWND ControlWindow();
    bool SetControlTimer(UINT_PTR id, UINT milliseconds);
    void KillControlTimer(UINT_PTR id);
    // Derived destructors call this first: afterwards no message reaches
    // the object.
    void DestroyWindows() noexcept;

private:
    enum : UINT_PTR { kFrameTimer = 1, kEventTimer = 2 };

    bool OnWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept override;
    void OnSinkConnected() noexcept override;

    HRESULT ActivateInPlace(IOleClientSite* activeSite, bool show) noexcept;
    HRESULT ActivateUI() noexcept;
    void CheckHosted() noexcept;
    void QueueEvent(QueuedEvent event, DWORD delayMs);
    void ScheduleEvents() noexcept;
    void DeliverDueEvents() noexcept;
    void Deliver(const QueuedEvent& event) noexcept;
    void PaintWindow(HWND hwnd) noexcept;
    void UpdateFrameTimer(HWND hwnd) noexcept;

    const Traits m_traits;
    CModuleLock m_moduleLock;
    LONG m_cRef = 1;

    ComPtr<IOleClientSite> m_clientSite;
    ComPtr<IOleInPlaceSite> m_inPlaceSite;
    ComPtr<IOleInPlaceFrame> m_frame;
    ComPtr<IOleInPlaceUIWindow> m_uiWindow;
    ComPtr<IOleAdviseHolder> m_adviseHolder;
    ComPtr<IAdviseSink> m_viewSink;
    DWORD m_viewAspects = 0;
    DWORD m_viewFlags = 0;
    SIZEL m_extent{};  // HIMETRIC
    bool m_inPlaceActive = false;
    bool m_uiActive = false;
    bool m_hosted = false;
    LONG m_freezeCount = 0;

    CConnectionPoint m_point;
    CEventQueue m_events;
    CControlWindow m_view;        // in-place child window
    CControlWindow m_fullScreen;  // full-screen pop-up
    CControlWindow m_notifier;    // message-only window whose timer delivers events
};

// Creates a control of type T (constructed without arguments) and asks it
// for `riid`.
template <typename T>
HRESULT CreateControl(REFIID riid, void** ppv) noexcept {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    T* control = new (std::nothrow) T;
    if (!control) return E_OUTOFMEMORY;
    const HRESULT hr = control->QueryInterface(riid, ppv);
    control->Release();
    return hr;
}

}  // namespace vexa::component
