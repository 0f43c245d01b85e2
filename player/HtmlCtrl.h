// The player's web view: the browser's site without the browser's own user
// interface (ROleControlSite), the program's HTML view on the framework's
// (RHtmlView) and that view used as a control of a dialog, where links to
// "app:" addresses are page commands for the program (CHtmlCtrl).
#pragma once

#include "framework/HtmlView.h"

#include <mshtmhst.h>

#include <string>

namespace vexa {

// The browser's document host sees this through its site: no borders, no
// scroll bars, no help menu and no context menu, and the pages' message
// boxes and help windows are swallowed. Part of the site object (see
// CAxSiteExtension): every IUnknown call goes to the site.
class ROleControlSite final : public CAxSiteExtension, public IDocHostUIHandler, public IDocHostShowUI {
public:
    // DOCHOSTUIFLAG_DISABLE_HELP_MENU | DOCHOSTUIFLAG_NO3DBORDER |
    // DOCHOSTUIFLAG_SCROLL_NO.
    static constexpr DWORD kHostFlags = 0x0E;

    void* QueryExtension(REFIID riid) noexcept override;

    // IUnknown: the site's.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) noexcept override { return SiteQueryInterface(riid, ppv); }
    STDMETHODIMP_(ULONG) AddRef() noexcept override { return SiteAddRef(); }
    STDMETHODIMP_(ULONG) Release() noexcept override { return SiteRelease(); }

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD id, POINT* pt, IUnknown* commandTarget, IDispatch* object) noexcept override;
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) noexcept override;
    STDMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
                        IOleInPlaceFrame* frame, IOleInPlaceUIWindow* doc) noexcept override;
    STDMETHODIMP HideUI() noexcept override;
    STDMETHODIMP UpdateUI() noexcept override;
    STDMETHODIMP EnableModeless(BOOL enable) noexcept override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) noexcept override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) noexcept override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) noexcept override;
    STDMETHODIMP TranslateAccelerator(LPMSG msg, const GUID* group, DWORD commandId) noexcept override;
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) noexcept override;
    STDMETHODIMP GetDropTarget(IDropTarget* target, IDropTarget** replacement) noexcept override;
    STDMETHODIMP GetExternal(IDispatch** external) noexcept override;
    STDMETHODIMP TranslateUrl(DWORD translate, LPWSTR urlIn, LPWSTR* urlOut) noexcept override;
    STDMETHODIMP FilterDataObject(IDataObject* object, IDataObject** replacement) noexcept override;

    // IDocHostShowUI
    STDMETHODIMP ShowMessage(HWND hwnd, LPOLESTR text, LPOLESTR caption, DWORD type, LPOLESTR helpFile,
                             DWORD helpContext, LRESULT* result) noexcept override;
    STDMETHODIMP ShowHelp(HWND hwnd, LPOLESTR helpFile, UINT command, DWORD data, POINT mouse,
                          IDispatch* object) noexcept override;
};

// The program's HTML view: the browser hosted through ROleControlSite, the
// window text "RHtmlView" and double clicks delivered to the view's class.
class RHtmlView : public CHtmlView {
public:
    bool Create(HWND parent, int id, const RECT& rect, DWORD style = WS_CHILD | WS_VISIBLE) override;

protected:
    std::unique_ptr<CAxSiteExtension> CreateSiteExtension() override;
};

// The view as a control of a dialog: it takes the place of a static control
// of the template, lives as a member of the dialog's object (its window
// going never deletes it) and turns navigations to "app:" addresses into
// page commands.
class CHtmlCtrl : public RHtmlView {
public:
    CHtmlCtrl() = default;
    ~CHtmlCtrl() override;  // releases the browser and destroys the view

    // Creates the view at the rectangle and with the control id of the
    // static control `staticId` of `dialog`, in its place in the z-order
    // (and so the tab order); the static is destroyed. False when there is
    // no such control or the view cannot be created; the static then stays.
    bool CreateFromStatic(HWND dialog, int staticId);

    // True when `url` starts with "app:" in any case; `command` is then the
    // text after it.
    static bool SplitPageCommand(const std::wstring& url, std::wstring& command);

protected:
    // A page asked for `command` (the text after "app:"). The player defines
    // none: nothing happens.
    virtual void OnAppCommand(const std::wstring& command);

    // Cancels navigations to "app:" addresses and hands their commands to
    // OnAppCommand; every other address loads.
    void OnBeforeNavigate2(const std::wstring& url, bool& cancel) override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

}  // namespace vexa
