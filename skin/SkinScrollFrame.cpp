// The frame around a window with skinned scroll bars: wrapping the target,
// the target's extra message handling, laying out clip window and bars,
// forwarding the bars' actions and keeping the bars in step.
#include "SkinScrollFrame.h"

#include "framework/ThreadAffinity.h"
#include "skin/SkinImage.h"

#include <commctrl.h>

#include <algorithm>
#include <new>

namespace vexa {
namespace {

const wchar_t kFrameClass[] = L"VexaSkinScrollFrame";
const wchar_t kLimitClass[] = L"VexaSkinScrollLimit";
constexpr UINT_PTR kTargetSubclassId = 0x53435256;  // 'SCRV'
constexpr UINT kPosFlags = SWP_NOZORDER | SWP_NOACTIVATE;

bool IsNotification(UINT msg) {
    switch (msg) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
        return true;
    default:
        return msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC;
    }
}

bool SameState(const SCROLLINFO& target, const SkinScrollState& bar) {
    return target.nMin == bar.nMin && target.nMax == bar.nMax && target.nPos == bar.nPos &&
           static_cast<int>(target.nPage) == bar.nPage;
}

}  // namespace

// --- CSkinScrollLimit ----------------------------------------------------------

bool CSkinScrollLimit::Create(HWND frame, const RECT& rect) {
    if (!RegisterClass(kLimitClass, 0, nullptr, ::GetSysColorBrush(COLOR_WINDOW))) return false;
    return CWindow::Create(kLimitClass, kSkinScrollLimitText, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                           WS_EX_CONTROLPARENT, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                           frame, kSkinScrollLimitId);
}

bool CSkinScrollLimit::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (!IsNotification(msg)) return false;
    HWND frame = ::GetParent(m_hWnd);
    HWND owner = frame ? ::GetParent(frame) : nullptr;
    if (!owner) return false;
    result = ::SendMessageW(owner, msg, wParam, lParam);
    return true;
}

// --- CSkinScrollFrame: wrapping ------------------------------------------------

CSkinScrollFrame::~CSkinScrollFrame() {
    ReleaseTarget();
    // Destroyed here, while the bars and the timer handling still exist.
    Destroy();
}

bool CSkinScrollFrame::Attach(HWND target, HBITMAP skin) {
    if (m_hWnd || !target || !::IsWindow(target) || !skin) return false;
    const LONG_PTR style = ::GetWindowLongPtrW(target, GWL_STYLE);
    const LONG_PTR exStyle = ::GetWindowLongPtrW(target, GWL_EXSTYLE);
    HWND parent = ::GetParent(target);
    if (!(style & WS_CHILD) || !parent) return false;

    BITMAP picture{};
    if (!::GetObjectW(skin, sizeof(picture), &picture)) return false;
    m_nCell = picture.bmWidth / kScrollCellColumns;
    m_nRowHeight = picture.bmHeight / kScrollRowCount;
    if (m_nCell <= 0 || m_nRowHeight <= 0) return false;
    if (!CutSkinBitmap(nullptr, m_skin, skin, 0, 0, picture.bmWidth, picture.bmHeight)) return false;

    RECT rect{};
    ::GetWindowRect(target, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    const int id = ::GetDlgCtrlID(target);

    if (!RegisterClass(kFrameClass, 0, nullptr, ::GetSysColorBrush(COLOR_WINDOW))) return false;
    // The frame's border stands in for the target's; WS_EX_CONTROLPARENT on
    // frame and clip window lets dialog navigation reach the target.
    const DWORD frameStyle =
        WS_CHILD | WS_BORDER | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | ((style & WS_VISIBLE) ? WS_VISIBLE : 0);
    if (!Create(kFrameClass, kSkinScrollFrameText, frameStyle, WS_EX_CONTROLPARENT, rect.left, rect.top,
                rect.right - rect.left, rect.bottom - rect.top, parent, static_cast<UINT_PTR>(id)))
        return false;
    // Take the target's place in the z-order (and so in the tab order).
    ::SetWindowPos(m_hWnd, target, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const RECT cell{0, 0, m_nCell, 2 * m_nRowHeight};
    if (!m_limit.Create(m_hWnd, client) || !m_horz.Create(m_hWnd, kSkinScrollHorzId, false, cell, false) ||
        !m_vert.Create(m_hWnd, kSkinScrollVertId, true, cell, false)) {
        Destroy();
        return false;
    }
    m_horz.SetSkin(m_skin.get());
    m_vert.SetSkin(m_skin.get());

    m_removedStyle = style & WS_BORDER;
    m_removedExStyle = exStyle & WS_EX_CLIENTEDGE;
    ::SetWindowLongPtrW(target, GWL_STYLE, style & ~m_removedStyle);
    ::SetWindowLongPtrW(target, GWL_EXSTYLE, exStyle & ~m_removedExStyle);

    ::SetParent(target, m_limit.GetHwnd());
    if (!::SetWindowSubclass(target, TargetProc, kTargetSubclassId, reinterpret_cast<DWORD_PTR>(this))) {
        m_hTarget = target;
        ReleaseTarget();
        Destroy();
        return false;
    }
    m_hTarget = target;
    // The target fills the frame's client area, whose border stands in for
    // the target's border or client edge: a target any smaller would leave
    // part of its system bar inside the clip window. The frame change
    // recomputes the target's client area through our procedure, which
    // places the bars.
    ::SetWindowPos(target, nullptr, 0, 0, client.right, client.bottom,
                   kPosFlags | SWP_FRAMECHANGED);
    CopyTargetInfo(SB_VERT, false);
    CopyTargetInfo(SB_HORZ, false);
    SetWindowTimer(m_hWnd, kSkinScrollSyncTimer, kSkinScrollSyncMs);
    return true;
}

void CSkinScrollFrame::ReleaseTarget() {
    HWND target = m_hTarget;
    if (!target) return;
    m_hTarget = nullptr;
    ::RemoveWindowSubclass(target, TargetProc, kTargetSubclassId);
    if (!::IsWindow(target) || !IsWindow()) return;
    HWND parent = ::GetParent(m_hWnd);
    RECT rect{};
    ::GetWindowRect(m_hWnd, &rect);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    ::SetWindowLongPtrW(target, GWL_STYLE, ::GetWindowLongPtrW(target, GWL_STYLE) | m_removedStyle);
    ::SetWindowLongPtrW(target, GWL_EXSTYLE, ::GetWindowLongPtrW(target, GWL_EXSTYLE) | m_removedExStyle);
    ::SetParent(target, parent);
    ::SetWindowPos(target, m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ::ShowWindow(m_hWnd, SW_HIDE);
}

// --- The target's extra handling -----------------------------------------------

LRESULT CALLBACK CSkinScrollFrame::TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                              DWORD_PTR refData) noexcept {
    auto* frame = reinterpret_cast<CSkinScrollFrame*>(refData);
    const LRESULT result = ::DefSubclassProc(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        ::RemoveWindowSubclass(hwnd, TargetProc, kTargetSubclassId);
        if (frame) frame->OnTargetDestroyed();
        return result;
    }
    // While the frame itself talks to the target, the target's answers
    // must not feed back into the bars.
    if (!frame || frame->m_bForwarding || frame->m_hTarget != hwnd) return result;
    try {
        frame->OnTargetMessage(msg, wParam, lParam);
    } catch (...) {
        // Nothing may cross the window procedure.
    }
    return result;
}

void CSkinScrollFrame::OnTargetMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
        if (TargetHas(WS_VSCROLL)) CopyTargetInfo(SB_VERT, true);
        if (TargetHas(WS_HSCROLL)) CopyTargetInfo(SB_HORZ, true);
        break;
    case WM_NCCALCSIZE:
        if (lParam) {
            RECT* client = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0]
                                  : reinterpret_cast<RECT*>(lParam);
            OnTargetCalcSize(*client);
        }
        break;
    default:
        break;
    }
}

void CSkinScrollFrame::OnTargetCalcSize(RECT& client) {
    const bool vertical = TargetHas(WS_VSCROLL);
    const bool horizontal = TargetHas(WS_HSCROLL);
    const bool left = (::GetWindowLongPtrW(m_hTarget, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0;
    // Hand the target's client area all but s pixels of each system bar;
    // those s pixels fall outside the clip window, where the skinned bar
    // of the same thickness stands.
    if (vertical) {
        const int grow = ::GetSystemMetrics(SM_CXVSCROLL) - m_nCell;
        if (left)
            client.left -= grow;
        else
            client.right += grow;
    }
    if (horizontal) client.bottom += ::GetSystemMetrics(SM_CYHSCROLL) - m_nCell;
    PlaceBars(vertical, horizontal, left);
}

void CSkinScrollFrame::OnTargetDestroyed() {
    m_hTarget = nullptr;
    if (IsWindow()) KillWindowTimer(m_hWnd, kSkinScrollSyncTimer);
}

bool CSkinScrollFrame::TargetHas(DWORD style) const noexcept {
    return m_hTarget && (::GetWindowLongPtrW(m_hTarget, GWL_STYLE) & style) != 0;
}

void CSkinScrollFrame::CopyTargetInfo(int which, bool onlyWhenChanged) {
    if (!m_hTarget) return;
    CSkinScrollCtrl& bar = GetBar(which == SB_VERT);
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (!::GetScrollInfo(m_hTarget, which, &info)) return;
    if (onlyWhenChanged && SameState(info, bar.GetState())) return;
    bar.SetScrollInfo(info, true);
}

// --- Layout --------------------------------------------------------------------

void CSkinScrollFrame::PlaceBars(bool vertical, bool horizontal, bool left) {
    if (!IsWindow()) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int s = m_nCell;
    const UINT vertShow = vertical ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    const UINT horzShow = horizontal ? SWP_SHOWWINDOW : SWP_HIDEWINDOW;
    const int vertLength = std::max<int>(client.bottom - (horizontal ? s : 0), 2 * m_nRowHeight);
    const int horzLength = std::max<int>(client.right - (vertical ? s : 0), 2 * m_nRowHeight);
    ::SetWindowPos(m_vert.GetHwnd(), nullptr, left ? 0 : client.right - s, 0, s, vertLength, kPosFlags | vertShow);
    ::SetWindowPos(m_horz.GetHwnd(), nullptr, vertical && left ? s : 0, client.bottom - s, horzLength, s,
                   kPosFlags | horzShow);
    m_nCorner = vertical && horizontal ? (left ? kScrollCornerBottomLeft : kScrollCornerBottomRight)
                                       : kScrollCornerNone;
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    PostLayout(vertical, left);
}

void CSkinScrollFrame::PostLayout(bool vertical, bool left) {
    // Laying out moves the target, which calculates its size again and
    // would ask for another layout without end; one request at a time.
    if (m_bLayoutBusy || m_bLayoutPosted) return;
    m_bLayoutPosted = ::PostMessageW(m_hWnd, kSkinScrollLayoutMessage, vertical, left) != FALSE;
}

void CSkinScrollFrame::OnLayout(bool vertical, bool left) {
    m_bLayoutPosted = false;
    m_bLayoutBusy = true;
    RECT clip{};
    ::GetClientRect(m_hWnd, &clip);
    int targetX = 0;
    if (::GetWindowLongPtrW(m_horz.GetHwnd(), GWL_STYLE) & WS_VISIBLE) clip.bottom -= m_nCell;
    if (vertical) {
        if (left) {
            clip.left += m_nCell;
            targetX = -m_nCell;
        } else {
            clip.right -= m_nCell;
        }
    }
    ::SetWindowPos(m_limit.GetHwnd(), nullptr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top,
                   kPosFlags);
    if (m_hTarget) ::SetWindowPos(m_hTarget, nullptr, targetX, 0, 0, 0, kPosFlags | SWP_NOSIZE);
    m_bLayoutBusy = false;
}

void CSkinScrollFrame::OnSize(int width, int height) {
    if (width <= 0 || height <= 0 || !m_hTarget) return;
    ::SetWindowPos(m_hTarget, nullptr, 0, 0, width, height, kPosFlags | SWP_NOMOVE);
    // The bars follow the frame even when the target kept its size.
    PlaceBars(TargetHas(WS_VSCROLL), TargetHas(WS_HSCROLL),
              (::GetWindowLongPtrW(m_hTarget, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0);
}

// --- Frame messages ------------------------------------------------------------

void CSkinScrollFrame::OnScroll(UINT msg, WPARAM wParam, HWND bar) {
    const bool vertical = msg == WM_VSCROLL;
    if (!m_hTarget || bar != GetBar(vertical).GetHwnd()) return;
    m_bForwarding = true;
    ::SendMessageW(m_hTarget, msg, wParam, 0);
    m_bForwarding = false;
    if (LOWORD(wParam) != SB_THUMBTRACK) CopyTargetInfo(vertical ? SB_VERT : SB_HORZ, false);
}

void CSkinScrollFrame::OnSyncTimer() {
    for (const int which : {SB_VERT, SB_HORZ}) {
        const HWND bar = GetBar(which == SB_VERT).GetHwnd();
        if (::GetWindowLongPtrW(bar, GWL_STYLE) & WS_VISIBLE) CopyTargetInfo(which, true);
    }
}

void CSkinScrollFrame::PaintCorner(HDC dc) const {
    if (m_nCorner == kScrollCornerNone || !m_skin) return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int x = m_nCorner == kScrollCornerBottomRight ? client.right - m_nCell : 0;
    const int y = client.bottom - m_nCell;
    const int row = m_nCorner == kScrollCornerBottomRight ? kScrollRowNormal : kScrollRowHover;
    UniqueMemDC skinDC(::CreateCompatibleDC(dc));
    if (!skinDC) return;
    SelectGuard select(skinDC.get(), m_skin.get());
    TileSkinCell(dc, skinDC.get(), m_nCell, m_nRowHeight, kScrollCellCorner, row,
                 RECT{x, y, x + m_nCell, y + m_nCell});
}

bool CSkinScrollFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_VSCROLL:
    case WM_HSCROLL:
        OnScroll(msg, wParam, reinterpret_cast<HWND>(lParam));
        return true;
    case WM_SYSCOMMAND:
        // The bars announce a thumb drag this way; the default processing
        // would run the system's own scroll-bar tracking on the frame.
        if ((wParam & 0xFFF0) != SC_VSCROLL && (wParam & 0xFFF0) != SC_HSCROLL) return false;
        result = 0;
        return true;
    case WM_TIMER:
        if (wParam != kSkinScrollSyncTimer) return false;
        OnSyncTimer();
        return true;
    case kSkinScrollLayoutMessage:
        OnLayout(wParam != 0, lParam != 0);
        return true;
    case WM_SIZE:
        OnSize(LOWORD(lParam), HIWORD(lParam));
        return true;
    case WM_SETFOCUS:
        if (m_hTarget) FocusWindow(m_hTarget);
        return true;
    case WM_PAINT: {
        PaintDC paint(m_hWnd);
        PaintCorner(paint.get());
        return true;
    }
    case WM_PRINTCLIENT:
        PaintCorner(reinterpret_cast<HDC>(wParam));
        return true;
    case WM_DESTROY:
        KillWindowTimer(m_hWnd, kSkinScrollSyncTimer);
        return false;
    default:
        return false;
    }
}

std::unique_ptr<CSkinScrollFrame> AttachSkinScroll(HWND target, HBITMAP skin) {
    // Called from window procedures (a dialog's initialisation): no
    // exception may leave, so allocation failure is a null result too.
    std::unique_ptr<CSkinScrollFrame> frame(new (std::nothrow) CSkinScrollFrame());
    if (!frame || !frame->Attach(target, skin)) return nullptr;
    return frame;
}

}  // namespace vexa
