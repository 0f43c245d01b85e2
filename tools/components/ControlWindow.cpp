// Window classes and the shared window procedure of the control windows.
#include "ControlWindow.h"

#include "ServerModule.h"
#include "framework/ThreadAffinity.h"

namespace vexa::component {

bool CControlWindow::RegisterClass(const wchar_t* className) noexcept {
    const HINSTANCE instance = ModuleInstance();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    if (::GetClassInfoExW(instance, className, &wc)) return true;
    wc.cbSize = sizeof(wc);
    // Double clicks reach the window (and the host, which looks at the
    // messages of the video area before they are dispatched).
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = className;
    // Another apartment of this process may have registered it meanwhile.
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

void CControlWindow::UnregisterClass(const wchar_t* className) noexcept {
    ::UnregisterClassW(className, ModuleInstance());
}

bool CControlWindow::Create(const wchar_t* className, DWORD style, DWORD exStyle, const RECT& rect, HWND parent) {
    if (m_hwnd || !RegisterClass(className)) return false;
    // WM_NCCREATE binds the window and sets m_hwnd.
    const HWND hwnd = ::CreateWindowExW(exStyle, className, L"", style, rect.left, rect.top, rect.right - rect.left,
                                        rect.bottom - rect.top, parent, nullptr, ModuleInstance(), this);
    return hwnd != nullptr && m_hwnd == hwnd;
}

void CControlWindow::Destroy() noexcept {
    const HWND hwnd = m_hwnd;
    if (!hwnd) return;
    AssertWindowThread(hwnd, "DestroyWindow");
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    m_hwnd = nullptr;
    ::DestroyWindow(hwnd);
}

LRESULT CALLBACK CControlWindow::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) noexcept {
    if (msg == WM_NCCREATE) {
        auto* self = static_cast<CControlWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_hwnd = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<CControlWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // Destroyed from outside (with its parent or owner): the handler
        // learns of it, and the object no longer names the window.
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->m_hwnd = nullptr;
        LRESULT ignored = 0;
        self->m_handler.OnWindowMessage(hwnd, msg, wParam, lParam, ignored);
        return ::DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    // The handler may release the last reference to its owner (and so to
    // this object): nothing of `self` is touched after it returns.
    LRESULT result = 0;
    if (self->m_handler.OnWindowMessage(hwnd, msg, wParam, lParam, result)) return result;
    return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace vexa::component
