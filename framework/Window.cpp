// Binding of objects to windows and the shared window procedures.
#include "Window.h"

#include "framework/ThreadAffinity.h"

namespace vexa {
namespace {

// The property that links a window to its object.
const wchar_t kObjectProperty[] = L"VexaWindowObject";
// The procedure a subclassed window had before ours.
const wchar_t kPreviousProcProperty[] = L"VexaPreviousProc";

}  // namespace

CWindowBase::~CWindowBase() {
    if (m_hWnd) {
        HWND hwnd = m_hWnd;
        Unbind();
        AssertWindowThread(hwnd, "DestroyWindow");
        if (::IsWindow(hwnd)) ::DestroyWindow(hwnd);
    }
}

CWindowBase* CWindowBase::FromHandle(HWND hwnd) noexcept {
    return hwnd ? static_cast<CWindowBase*>(::GetPropW(hwnd, kObjectProperty)) : nullptr;
}

bool CWindowBase::PreTranslateMessage(MSG&) { return false; }

LRESULT CWindowBase::DefaultProc(UINT, WPARAM, LPARAM) { return 0; }

void CWindowBase::Bind(HWND hwnd) noexcept {
    m_hWnd = hwnd;
    ::SetPropW(hwnd, kObjectProperty, this);
}

void CWindowBase::Unbind() noexcept {
    if (m_hWnd) ::RemovePropW(m_hWnd, kObjectProperty);
    m_hWnd = nullptr;
}

bool CWindowBase::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) noexcept {
    try {
        return HandleMessage(msg, wParam, lParam, result);
    } catch (...) {
        // Nothing may cross the window procedure; the message counts as
        // unhandled so the default processing still runs.
        return false;
    }
}

// --- CWindow ----------------------------------------------------------------

CWindow::~CWindow() = default;

bool CWindow::RegisterClass(const wchar_t* className, UINT style, HCURSOR cursor, HBRUSH background) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    if (::GetClassInfoExW(instance, className, &wc)) return true;
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = StaticWndProc;
    wc.hInstance = instance;
    wc.hCursor = cursor ? cursor : ::LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = className;
    return ::RegisterClassExW(&wc) != 0;
}

bool CWindow::Create(const wchar_t* className, const wchar_t* title, DWORD style, DWORD exStyle,
                     int x, int y, int width, int height, HWND parent, UINT_PTR idOrMenu) {
    if (m_hWnd) return false;
    HWND hwnd = ::CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent,
                                  reinterpret_cast<HMENU>(idOrMenu), ::GetModuleHandleW(nullptr), this);
    return hwnd != nullptr;
}

void CWindow::Destroy() {
    AssertWindowThread(m_hWnd, "DestroyWindow");
    if (m_hWnd) ::DestroyWindow(m_hWnd);
}

LRESULT CWindow::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK CWindow::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    CWindow* self = nullptr;
    if (msg == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        self = static_cast<CWindow*>(static_cast<CWindowBase*>(create->lpCreateParams));
        if (self) self->Bind(hwnd);
    } else {
        self = static_cast<CWindow*>(FromHandle(hwnd));
    }
    if (!self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);

    LRESULT result = 0;
    if (!self->Dispatch(msg, wParam, lParam, result)) result = ::DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        self->Unbind();
        self->OnFinalMessage();
    }
    return result;
}

// --- CSubclassWindow ----------------------------------------------------------

CSubclassWindow::~CSubclassWindow() { Detach(); }

bool CSubclassWindow::Attach(HWND hwnd) {
    if (!hwnd || m_hWnd || FromHandle(hwnd)) return false;
    // After a Detach under a later subclass our procedure is still in the
    // chain, with the previous one recorded: it serves this object as well.
    if (!::GetPropW(hwnd, kPreviousProcProperty)) {
        const LONG_PTR previous = ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
        if (!previous || !::SetPropW(hwnd, kPreviousProcProperty, reinterpret_cast<HANDLE>(previous))) return false;
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SubclassProc));
    }
    Bind(hwnd);
    return true;
}

void CSubclassWindow::Detach() {
    if (!m_hWnd) return;
    Unhook(m_hWnd);
    Unbind();
}

void CSubclassWindow::Unhook(HWND hwnd) noexcept {
    const auto previous = reinterpret_cast<LONG_PTR>(::GetPropW(hwnd, kPreviousProcProperty));
    if (!previous || ::GetWindowLongPtrW(hwnd, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&SubclassProc)) return;
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, previous);
    ::RemovePropW(hwnd, kPreviousProcProperty);
}

LRESULT CSubclassWindow::DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto previous = reinterpret_cast<WNDPROC>(::GetPropW(m_hWnd, kPreviousProcProperty));
    return previous ? ::CallWindowProcW(previous, m_hWnd, msg, wParam, lParam)
                    : ::DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

LRESULT CALLBACK CSubclassWindow::SubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    const auto previous = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, kPreviousProcProperty));
    auto* self = dynamic_cast<CSubclassWindow*>(FromHandle(hwnd));
    LRESULT result = 0;
    if (!self || !self->Dispatch(msg, wParam, lParam, result))
        result = previous ? ::CallWindowProcW(previous, hwnd, msg, wParam, lParam)
                          : ::DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        Unhook(hwnd);
        ::RemovePropW(hwnd, kPreviousProcProperty);
        if (self) {
            self->Unbind();
            self->OnFinalMessage();
        }
    }
    return result;
}

}  // namespace vexa
