#include "UpdateProgressDlg.h"

#include "service/ServiceResources.h"

namespace vexa {

bool MakeTranslucent(HWND hwnd, BYTE alpha) {
    using SetLayeredFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
    HMODULE user32 = ::GetModuleHandleW(L"User32.DLL");
    auto setLayered = user32 ? reinterpret_cast<SetLayeredFn>(
                                   reinterpret_cast<void*>(::GetProcAddress(user32, "SetLayeredWindowAttributes")))
                             : nullptr;
    if (!setLayered) return false;
    ::SetWindowLongW(hwnd, GWL_EXSTYLE, ::GetWindowLongW(hwnd, GWL_EXSTYLE) ^ WS_EX_LAYERED);
    return setLayered(hwnd, 0, alpha, LWA_ALPHA) != FALSE;
}

CUpdateProgressDlg::CUpdateProgressDlg() : CDialog(IDD_UPDATEPROGRESS) {}

BOOL CUpdateProgressDlg::OnInitDialog() {
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    HWND bar = GetItem(IDC_UPDATEPROGRESS);
    ::SetWindowPos(bar, nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    m_bar.Attach(bar);
    m_bTranslucent = MakeTranslucent(m_hWnd, kAlpha);
    return TRUE;
}

bool CUpdateProgressDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    // Closing only hides the strip: it serves every update of the run.
    if (msg == WM_CLOSE) {
        ::ShowWindow(m_hWnd, SW_HIDE);
        result = 0;
        return true;
    }
    // Losing activation while visible gives up the top-most place, so the
    // strip does not stay above the window the user switched to.
    if (msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE && ::IsWindowVisible(m_hWnd))
        ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return false;
}

}  // namespace vexa
