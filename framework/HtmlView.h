// The framework's HTML view: a child window filled by the system's web
// browser control, with navigation, the current address and virtual hooks
// for the browser's navigation events. Derived views add interfaces to the
// browser's site (CreateSiteExtension) and react to navigations. Window
// thread only: the browser lives in the apartment of the thread that
// created it.
#pragma once

#include "framework/AxHost.h"
#include "framework/ComPtr.h"
#include "framework/Window.h"

#include <exdisp.h>

#include <memory>
#include <string>

namespace vexa {

class CHtmlView : public CWindow {
public:
    // The child id of the browser's host window inside the view.
    static constexpr int kBrowserId = 0xE900;

    CHtmlView();
    ~CHtmlView() override;  // DestroyView()

    // Creates the view as child `id` of `parent` at `rect` with `style`
    // (WS_CLIPCHILDREN is added) and the browser control filling it. False
    // when the view or the browser cannot be created or the browser offers
    // no IWebBrowser2; nothing is left then.
    virtual bool Create(HWND parent, int id, const RECT& rect, DWORD style = WS_CHILD | WS_VISIBLE);
    // Takes the browser down and destroys the view. Safe to call again.
    void DestroyView() noexcept;

    // Starts a navigation to `url` (no flags, no target frame, no headers,
    // no post data). False when there is no browser or it refuses.
    bool Navigate(const std::wstring& url);
    // The address of the page shown or being loaded; empty when none.
    std::wstring LocationURL() const;
    // The browser (no reference), or null when there is none.
    IWebBrowser2* Browser() const noexcept { return m_pBrowser.get(); }

    // Dispatch ids of the browser's events (DWebBrowserEvents2) we handle.
    static constexpr DISPID kDispBeforeNavigate2 = 250;
    static constexpr DISPID kDispNavigateComplete2 = 252;
    static constexpr DISPID kDispDocumentComplete = 259;
    static constexpr DISPID kDispNavigateError = 271;

protected:
    // Creation with the window text `title`.
    bool CreateView(HWND parent, int id, const RECT& rect, DWORD style, const wchar_t* title);
    // The extension for the browser's site, asked once per creation; none
    // by default.
    virtual std::unique_ptr<CAxSiteExtension> CreateSiteExtension();

    // Before the browser (or one of its frames) navigates to `url`; set
    // `cancel` to stop the navigation.
    virtual void OnBeforeNavigate2(const std::wstring& url, bool& cancel);
    // The browser (or a frame) has navigated to `url` and holds its
    // document, which may still be loading.
    virtual void OnNavigateComplete2(const std::wstring& url);
    // The document of `url` is loaded.
    virtual void OnDocumentComplete(const std::wstring& url);
    // The navigation to `url` failed with `statusCode` (an HTTP status or
    // an HRESULT); set `cancel` to keep the browser from showing its error
    // page.
    virtual void OnNavigateError(const std::wstring& url, long statusCode, bool& cancel);

    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // Releases the browser interface and takes the control down.
    void ReleaseBrowser() noexcept;
    void OnBrowserEvent(DISPID id, const DISPPARAMS& params);

    CAxHost m_host;
    ComPtr<IWebBrowser2> m_pBrowser;
};

}  // namespace vexa
