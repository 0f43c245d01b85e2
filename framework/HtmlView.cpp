// The HTML view: the browser control created in the view's client area,
// kept at its size, navigated by address, and its navigation events turned
// into calls of the view's hooks (with the cancel flags written back).
#include "HtmlView.h"

#include "framework/ThreadAffinity.h"

#include <utility>

namespace vexa {
namespace {

const wchar_t kViewClass[] = L"VexaHtmlView";

// The browser passes its by-reference arguments as VT_BYREF|VT_VARIANT: the
// value is one step further.
const VARIANT& ValueOf(const VARIANT& arg) noexcept {
    return (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal) ? *arg.pvarVal : arg;
}

std::wstring TextOf(const VARIANT& arg) {
    const VARIANT& v = ValueOf(arg);
    BSTR text = nullptr;
    if (v.vt == VT_BSTR)
        text = v.bstrVal;
    else if (v.vt == (VT_BYREF | VT_BSTR) && v.pbstrVal)
        text = *v.pbstrVal;
    return text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
}

long LongOf(const VARIANT& arg) {
    CVariant value;
    if (FAILED(::VariantCopyInd(value.get(), const_cast<VARIANT*>(&ValueOf(arg))))) return 0;
    return value.AsLong(0);
}

// Where the event's [in, out] VARIANT_BOOL lives (a cancel flag); null when
// the argument is not one.
VARIANT_BOOL* FlagOf(const VARIANT& arg) noexcept {
    if (arg.vt == (VT_BYREF | VT_BOOL)) return arg.pboolVal;
    if (arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal && arg.pvarVal->vt == VT_BOOL) return &arg.pvarVal->boolVal;
    return nullptr;
}

// The event's arguments by their place in its declaration (first argument
// 0), when it carries exactly `count` of them: DISPPARAMS holds the last
// argument first.
class CEventArgs {
public:
    CEventArgs(const DISPPARAMS& params, UINT count) noexcept
        : m_params(params), m_ok(params.cArgs == count && params.rgvarg && params.cNamedArgs == 0) {}
    bool ok() const noexcept { return m_ok; }
    const VARIANT& operator[](UINT index) const noexcept { return m_params.rgvarg[m_params.cArgs - 1 - index]; }

private:
    const DISPPARAMS& m_params;
    bool m_ok;
};

}  // namespace

CHtmlView::CHtmlView() = default;

CHtmlView::~CHtmlView() { DestroyView(); }

bool CHtmlView::Create(HWND parent, int id, const RECT& rect, DWORD style) {
    return CreateView(parent, id, rect, style, L"");
}

bool CHtmlView::CreateView(HWND parent, int id, const RECT& rect, DWORD style, const wchar_t* title) {
    AssertWindowThread(parent, "CHtmlView::Create");
    if (m_hWnd || m_pBrowser) return false;
    // No background brush: the browser covers the whole view.
    if (!CWindow::RegisterClass(kViewClass, 0)) return false;
    if (!CWindow::Create(kViewClass, title ? title : L"", style | WS_CLIPCHILDREN, 0, rect.left, rect.top,
                         rect.right - rect.left, rect.bottom - rect.top, parent, static_cast<UINT_PTR>(id)))
        return false;

    m_host.SetEventHandler([this](DISPID event, const DISPPARAMS& params) { OnBrowserEvent(event, params); });
    m_host.SetSiteExtensionFactory([this] { return CreateSiteExtension(); });
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ComPtr<IWebBrowser2> browser;
    if (!m_host.Create(m_hWnd, kBrowserId, client, CLSID_WebBrowser) || !m_host.Control() ||
        FAILED(m_host.Control()->QueryInterface(IID_IWebBrowser2, browser.put_void())) || !browser) {
        // Without its interface the browser cannot be driven: take it down
        // with the view.
        DestroyView();
        return false;
    }
    m_pBrowser = std::move(browser);
    return true;
}

void CHtmlView::DestroyView() noexcept {
    if (HWND hwnd = m_hWnd) {
        AssertWindowThread(hwnd, "CHtmlView::DestroyView");
        // WM_DESTROY releases the browser while its window still exists.
        if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    }
    ReleaseBrowser();
}

// The interface first, then the control in the host's fixed teardown order.
void CHtmlView::ReleaseBrowser() noexcept {
    m_pBrowser.reset();
    m_host.Destroy();
}

std::unique_ptr<CAxSiteExtension> CHtmlView::CreateSiteExtension() { return nullptr; }

bool CHtmlView::Navigate(const std::wstring& url) {
    AssertWindowThread(m_hWnd, "CHtmlView::Navigate");
    // Held for the call: a hook run from inside it may destroy the view.
    ComPtr<IWebBrowser2> browser = m_pBrowser;
    if (!browser) return false;
    BSTR text = ::SysAllocStringLen(url.data(), static_cast<UINT>(url.size()));
    if (!text) return false;
    // Flags, target frame, post data and headers: all empty.
    CVariant flags;
    CVariant target;
    CVariant postData;
    CVariant headers;
    const HRESULT hr = browser->Navigate(text, flags.get(), target.get(), postData.get(), headers.get());
    ::SysFreeString(text);
    return SUCCEEDED(hr);
}

std::wstring CHtmlView::LocationURL() const {
    AssertWindowThread(m_hWnd, "CHtmlView::LocationURL");
    ComPtr<IWebBrowser2> browser = m_pBrowser;
    if (!browser) return std::wstring();
    BSTR text = nullptr;
    if (FAILED(browser->get_LocationURL(&text)) || !text) return std::wstring();
    std::wstring url(text, ::SysStringLen(text));
    ::SysFreeString(text);
    return url;
}

void CHtmlView::OnBeforeNavigate2(const std::wstring&, bool&) {}
void CHtmlView::OnNavigateComplete2(const std::wstring&) {}
void CHtmlView::OnDocumentComplete(const std::wstring&) {}
void CHtmlView::OnNavigateError(const std::wstring&, long, bool&) {}

// BeforeNavigate2 (pDisp, URL, Flags, TargetFrameName, PostData, Headers,
// Cancel), NavigateComplete2 and DocumentComplete (pDisp, URL),
// NavigateError (pDisp, URL, Frame, StatusCode, Cancel). An event with
// other arguments than these is not ours to read.
void CHtmlView::OnBrowserEvent(DISPID id, const DISPPARAMS& params) {
    switch (id) {
    case kDispBeforeNavigate2: {
        const CEventArgs args(params, 7);
        if (!args.ok()) return;
        VARIANT_BOOL* flag = FlagOf(args[6]);
        bool cancel = flag && *flag != VARIANT_FALSE;
        try {
            OnBeforeNavigate2(TextOf(args[1]), cancel);
        } catch (...) {
            // The flag goes back as the hook left it.
        }
        if (flag) *flag = cancel ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case kDispNavigateComplete2:
    case kDispDocumentComplete: {
        const CEventArgs args(params, 2);
        if (!args.ok()) return;
        if (id == kDispNavigateComplete2)
            OnNavigateComplete2(TextOf(args[1]));
        else
            OnDocumentComplete(TextOf(args[1]));
        break;
    }
    case kDispNavigateError: {
        const CEventArgs args(params, 5);
        if (!args.ok()) return;
        VARIANT_BOOL* flag = FlagOf(args[4]);
        bool cancel = flag && *flag != VARIANT_FALSE;
        try {
            OnNavigateError(TextOf(args[1]), LongOf(args[3]), cancel);
        } catch (...) {
        }
        if (flag) *flag = cancel ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    default: break;
    }
}

bool CHtmlView::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
    case WM_SIZE: {
        // The browser fills the view whatever its size.
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        m_host.Move(client);
        result = 0;
        return true;
    }
    case WM_SETFOCUS:
        // Focus given to the view goes on to the page.
        if (HWND host = m_host.GetHwnd()) FocusWindow(host);
        result = 0;
        return true;
    case WM_ERASEBKGND:
        // Nothing of the view shows beside the browser.
        if (!m_host.GetHwnd()) return false;
        result = 1;
        return true;
    case WM_DESTROY:
        ReleaseBrowser();
        return false;
    default:
        return false;
    }
}

}  // namespace vexa
