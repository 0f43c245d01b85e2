// The player's web view: the document host answers of ROleControlSite, the
// creation of RHtmlView, and CHtmlCtrl's place in a dialog and its page
// commands.
#include "HtmlCtrl.h"

#include "framework/ThreadAffinity.h"

#include <memory>

namespace vexa {
namespace {

// Links to addresses of this scheme are commands for the program.
const wchar_t kCommandPrefix[] = L"app:";
constexpr size_t kCommandPrefixLength = sizeof(kCommandPrefix) / sizeof(kCommandPrefix[0]) - 1;

wchar_t AsciiLower(wchar_t c) noexcept { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

// The answer a message box gives when the user dismisses it: what a page's
// script gets for a box that never showed.
LRESULT DismissedAnswer(DWORD type) noexcept {
    switch (type & MB_TYPEMASK) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;  // every other kind has a Cancel button
    }
}

template <typename T>
HRESULT NotImplemented(T** out) noexcept {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

}  // namespace

// --- ROleControlSite ----------------------------------------------------------

void* ROleControlSite::QueryExtension(REFIID riid) noexcept {
    if (::IsEqualIID(riid, __uuidof(IDocHostUIHandler))) return static_cast<IDocHostUIHandler*>(this);
    if (::IsEqualIID(riid, __uuidof(IDocHostShowUI))) return static_cast<IDocHostShowUI*>(this);
    return nullptr;
}

// With the help menu disabled, the browser's context menu is not shown
// either: the call counts as handled.
STDMETHODIMP ROleControlSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) noexcept {
    return (kHostFlags & DOCHOSTUIFLAG_DISABLE_HELP_MENU) ? S_OK : S_FALSE;
}

// The size field counts what we fill in: size, flags and double-click
// behaviour (three 4-byte fields). The style sheet and namespace texts stay
// as the caller set them (null).
STDMETHODIMP ROleControlSite::GetHostInfo(DOCHOSTUIINFO* info) noexcept {
    if (!info) return E_POINTER;
    info->cbSize = 12;
    info->dwFlags = kHostFlags;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

// Menus and tool bars: the browser shows none of its own.
STDMETHODIMP ROleControlSite::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                                     IOleInPlaceUIWindow*) noexcept {
    return S_OK;
}

STDMETHODIMP ROleControlSite::HideUI() noexcept { return S_OK; }
STDMETHODIMP ROleControlSite::UpdateUI() noexcept { return S_OK; }
STDMETHODIMP ROleControlSite::EnableModeless(BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP ROleControlSite::OnDocWindowActivate(BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP ROleControlSite::OnFrameWindowActivate(BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP ROleControlSite::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) noexcept { return E_NOTIMPL; }
STDMETHODIMP ROleControlSite::TranslateAccelerator(LPMSG, const GUID*, DWORD) noexcept { return E_NOTIMPL; }

STDMETHODIMP ROleControlSite::GetOptionKeyPath(LPOLESTR* key, DWORD) noexcept { return NotImplemented(key); }

STDMETHODIMP ROleControlSite::GetDropTarget(IDropTarget*, IDropTarget** replacement) noexcept {
    return NotImplemented(replacement);
}

STDMETHODIMP ROleControlSite::GetExternal(IDispatch** external) noexcept { return NotImplemented(external); }

STDMETHODIMP ROleControlSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* urlOut) noexcept { return NotImplemented(urlOut); }

STDMETHODIMP ROleControlSite::FilterDataObject(IDataObject*, IDataObject** replacement) noexcept {
    return NotImplemented(replacement);
}

// Handled, and nothing shown.
STDMETHODIMP ROleControlSite::ShowMessage(HWND, LPOLESTR, LPOLESTR, DWORD type, LPOLESTR, DWORD,
                                          LRESULT* result) noexcept {
    if (result) *result = DismissedAnswer(type);
    return S_OK;
}

STDMETHODIMP ROleControlSite::ShowHelp(HWND, LPOLESTR, UINT, DWORD, POINT, IDispatch*) noexcept { return S_OK; }

// --- RHtmlView ------------------------------------------------------------------

bool RHtmlView::Create(HWND parent, int id, const RECT& rect, DWORD style) {
    if (!CreateView(parent, id, rect, style, L"RHtmlView")) return false;
    // The framework registers the views' class without double clicks; the
    // program's views want them (the class is shared, so every HTML view of
    // the process gets them from here on).
    const ULONG_PTR classStyle = ::GetClassLongPtrW(m_hWnd, GCL_STYLE);
    ::SetClassLongPtrW(m_hWnd, GCL_STYLE, static_cast<LONG_PTR>(classStyle | CS_DBLCLKS));
    return true;
}

std::unique_ptr<CAxSiteExtension> RHtmlView::CreateSiteExtension() { return std::make_unique<ROleControlSite>(); }

// --- CHtmlCtrl --------------------------------------------------------------------

CHtmlCtrl::~CHtmlCtrl() {
    // While this object is whole: its handlers may still run in the teardown.
    DestroyView();
}

bool CHtmlCtrl::CreateFromStatic(HWND dialog, int staticId) {
    AssertWindowThread(dialog, "CHtmlCtrl::CreateFromStatic");
    if (m_hWnd) return false;
    HWND placeholder = ::GetDlgItem(dialog, staticId);
    if (!placeholder) return false;
    RECT rect{};
    ::GetWindowRect(placeholder, &rect);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    if (!Create(dialog, staticId, rect, WS_CHILD | WS_VISIBLE)) return false;
    ::SetWindowPos(m_hWnd, placeholder, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ::DestroyWindow(placeholder);
    return true;
}

bool CHtmlCtrl::SplitPageCommand(const std::wstring& url, std::wstring& command) {
    if (url.size() < kCommandPrefixLength) return false;
    for (size_t i = 0; i < kCommandPrefixLength; ++i) {
        if (AsciiLower(url[i]) != kCommandPrefix[i]) return false;
    }
    command = url.substr(kCommandPrefixLength);
    return true;
}

void CHtmlCtrl::OnAppCommand(const std::wstring&) {}

void CHtmlCtrl::OnBeforeNavigate2(const std::wstring& url, bool& cancel) {
    std::wstring command;
    if (!SplitPageCommand(url, command)) return;
    cancel = true;
    OnAppCommand(command);
}

bool CHtmlCtrl::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_MOUSEACTIVATE) {
        // A control in a dialog: a click activates no frame or view, the
        // default answer stands.
        result = DefaultProc(msg, wParam, lParam);
        return true;
    }
    return RHtmlView::HandleMessage(msg, wParam, lParam, result);
}

}  // namespace vexa
