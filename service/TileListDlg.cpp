#include "TileListDlg.h"

#include "framework/Handles.h"
#include "framework/Trace.h"
#include "launcher/resource.h"

namespace vexa {

bool IsEnterOrEscape(const MSG& msg) {
    return msg.message == WM_KEYDOWN && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE);
}

CTileListDlg::CTileListDlg() : CDialog(IDD_TILELIST), m_bUpdating(m_service.m_bUpdating) {}

BOOL CTileListDlg::OnInitDialog() {
    // The progress window is a top-level strip owned by the box, hidden
    // until an update runs; its bar reports percentages to the box.
    HWND box = ::GetAncestor(m_hWnd, GA_ROOT);
    m_progress.Create(box);
    m_progress.Bar().SetNotifyWindow(box);
    m_service.Attach(m_hWnd, &m_progress);
    return TRUE;
}

bool CTileListDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_TILES_STARTUPDATE_MSG:
        m_service.OnStartUpdate(lParam);
        result = 0;
        return true;
    case WM_TILES_ARMPROGRESS:
        m_service.OnArmProgress();
        result = 0;
        return true;
    case WM_TIMER:
        if (wParam != kTimerShowProgress) return false;
        m_service.OnShowProgress();
        result = 0;
        return true;
    case WM_DESTROY:
        m_service.Shutdown();
        return false;
    default:
        break;
    }
    if (msg != WM_ERASEBKGND || !m_hBackground) return false;
    // The list sits at (-1, -1) in the content view, itself at (7, 27) in
    // the box: its client origin is the picture's (6, 26).
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    WindowDC screen(nullptr);
    UniqueMemDC source(::CreateCompatibleDC(screen.get()));
    SelectGuard select(source.get(), m_hBackground);
    ::BitBlt(reinterpret_cast<HDC>(wParam), 0, 0, client.right, client.bottom, source.get(), 6, 26, SRCCOPY);
    result = 1;
    return true;
}

bool CTileListDlg::PreTranslateMessage(MSG& msg) { return IsEnterOrEscape(msg); }

CContentViewDlg::CContentViewDlg() : CDialog(IDD_CONTENTVIEW) {}

BOOL CContentViewDlg::OnInitDialog() {
    if (m_tiles.Create(m_hWnd))
        ::SetWindowPos(m_tiles.GetHwnd(), nullptr, -1, -1, 339, 248, SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    return TRUE;
}

bool CContentViewDlg::PreTranslateMessage(MSG& msg) { return IsEnterOrEscape(msg); }

}  // namespace vexa
