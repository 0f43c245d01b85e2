// The skinned scroll bar: geometry (thumb and hit test), pointer handling
// with the arrow repeat and thumb drag, and drawing from the skin cells.
#include "SkinScrollCtrl.h"

#include "framework/ThreadAffinity.h"
#include "framework/MemoryDC.h"

#include <windowsx.h>

#include <algorithm>

namespace vexa {
namespace {

const wchar_t kBarClass[] = L"VexaSkinScrollCtrl";
// Pixels taken unchanged from each end of the thumb cell.
constexpr int kThumbCap = 3;

bool IsValidPart(int part) { return part != kScrollPartNone; }

}  // namespace

void TileSkinCell(HDC dc, HDC skinDC, int cell, int rowHeight, int column, int row, const RECT& dest,
                  const RECT* source) {
    RECT src{column * cell, row * rowHeight, (column + 1) * cell, (row + 1) * rowHeight};
    if (source) {
        src = {src.left + source->left, src.top + source->top, src.left + source->right, src.top + source->bottom};
    }
    const int srcWidth = src.right - src.left;
    const int srcHeight = src.bottom - src.top;
    if (srcWidth <= 0 || srcHeight <= 0) return;
    for (int y = dest.top; y < dest.bottom; y += srcHeight) {
        const int height = std::min<int>(srcHeight, dest.bottom - y);
        for (int x = dest.left; x < dest.right; x += srcWidth) {
            const int width = std::min<int>(srcWidth, dest.right - x);
            ::BitBlt(dc, x, y, width, height, skinDC, src.left, src.top, SRCCOPY);
        }
    }
}

CSkinScrollCtrl::~CSkinScrollCtrl() {
    // Our own WM_DESTROY handling (the timer) must run while the object is
    // still whole.
    Destroy();
}

bool CSkinScrollCtrl::Create(HWND parent, int id, bool vertical, const RECT& rect, bool visible) {
    // No CS_DBLCLKS: a quick second click is one more click, never a
    // double click. The thumb depends on the length: redraw on resize.
    if (!RegisterClass(kBarClass, CS_HREDRAW | CS_VREDRAW)) return false;
    m_bVertical = vertical;
    const DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
    return CWindow::Create(kBarClass, L"", style, 0, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, static_cast<UINT_PTR>(id));
}

void CSkinScrollCtrl::SetSkin(HBITMAP skin) {
    m_hSkin = skin;
    m_nCell = 0;
    m_nRowHeight = 0;
    BITMAP info{};
    if (skin && ::GetObjectW(skin, sizeof(info), &info)) {
        m_nCell = info.bmWidth / kScrollCellColumns;
        m_nRowHeight = info.bmHeight / kScrollRowCount;
    }
    if (IsWindow()) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CSkinScrollCtrl::SetScrollInfo(const SCROLLINFO& info, bool redraw) {
    if (info.fMask & SIF_RANGE) {
        m_state.nMin = info.nMin;
        m_state.nMax = info.nMax;
    }
    if (info.fMask & SIF_PAGE) m_state.nPage = static_cast<int>(info.nPage);
    if (info.fMask & SIF_POS) m_state.nPos = info.nPos;
    if (redraw) Redraw();
}

SCROLLINFO CSkinScrollCtrl::GetScrollInfo() const noexcept {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_ALL;
    info.nMin = m_state.nMin;
    info.nMax = m_state.nMax;
    info.nPage = static_cast<UINT>(std::max(m_state.nPage, 0));
    info.nPos = m_state.nPos;
    info.nTrackPos = m_state.nTrackPos;
    return info;
}

// --- Geometry ------------------------------------------------------------------

SkinScrollThumb CSkinScrollCtrl::ThumbOf(int length, int cell, const SkinScrollState& state, bool dragging) noexcept {
    SkinScrollThumb thumb;
    // A bar shorter than its two arrows has no track at all.
    thumb.nTrack = std::max(length - 2 * std::max(cell, 0), 0);
    const long long range = static_cast<long long>(state.nMax) - state.nMin;
    const long long page = std::max(state.nPage, 0);
    if (thumb.nTrack >= kScrollMinThumb) {
        // An empty range (maximum below minimum) gives the shortest thumb;
        // a page larger than the range fills the track.
        const long long share = range + 1 > 0 ? page * thumb.nTrack / (range + 1) : 0;
        thumb.nLength = static_cast<int>(std::clamp<long long>(share, kScrollMinThumb, thumb.nTrack));
    }
    const long long span = thumb.nTrack - thumb.nLength;
    const long long divisor = range - page + 1;
    if (divisor <= 0) {
        // Nothing to scroll: the thumb waits in the middle of the track.
        thumb.nOffset = static_cast<int>(span / 2);
    } else {
        const long long pos = (dragging ? state.nTrackPos : state.nPos) - static_cast<long long>(state.nMin);
        thumb.nOffset = static_cast<int>(std::clamp<long long>(span * pos / divisor, 0, span));
    }
    return thumb;
}

int CSkinScrollCtrl::HitTest(int p, int length, int cell, const SkinScrollState& state, bool dragging) noexcept {
    if (p < 0) return kScrollPartNone;
    const SkinScrollThumb thumb = ThumbOf(length, cell, state, dragging);
    if (p < cell) return kScrollPartLineUp;
    if (p < cell + thumb.nOffset) return kScrollPartPageUp;
    if (p < cell + thumb.nOffset + thumb.nLength) return kScrollPartThumb;
    if (p < length - cell) return kScrollPartPageDown;
    return kScrollPartLineDown;
}

int CSkinScrollCtrl::PartFromPoint(POINT client) const noexcept {
    RECT rc{};
    if (!m_hWnd || !::GetClientRect(m_hWnd, &rc) || !::PtInRect(&rc, client)) return kScrollPartNone;
    return HitTest(AlongAxis(client), Length(), m_nCell, m_state, m_bDragging);
}

int CSkinScrollCtrl::DragPosition(int length, int cell, const SkinScrollState& state, int startPos,
                                  int delta) noexcept {
    const SkinScrollThumb thumb = ThumbOf(length, cell, state, false);
    const long long span = thumb.nTrack - thumb.nLength;
    const long long divisor = static_cast<long long>(state.nMax) - state.nMin - std::max(state.nPage, 0) + 1;
    long long pos = startPos;
    // No room to move the thumb, or nothing to scroll: the position stays.
    if (span > 0 && divisor > 0) pos += static_cast<long long>(delta) * divisor / span;
    // The last position shows the last page; a page of 0 counts as 1.
    const long long last =
        std::max<long long>(static_cast<long long>(state.nMax) - std::max(state.nPage, 1) + 1, state.nMin);
    return static_cast<int>(std::clamp<long long>(pos, state.nMin, last));
}

int CSkinScrollCtrl::Length() const noexcept {
    RECT rc{};
    if (!m_hWnd) return 0;
    ::GetClientRect(m_hWnd, &rc);
    return m_bVertical ? rc.bottom : rc.right;
}

// --- Drawing -------------------------------------------------------------------

int CSkinScrollCtrl::RowOf(int part) const noexcept {
    if (part == kScrollPartThumb) {
        if (m_bDragging) return kScrollRowPressed;
        return m_nHoverPart == part ? kScrollRowHover : kScrollRowNormal;
    }
    if (m_nPressedPart == part) return m_bPressed ? kScrollRowPressed : kScrollRowNormal;
    if (!m_bDragging && !IsValidPart(m_nPressedPart) && m_nHoverPart == part) return kScrollRowHover;
    return kScrollRowNormal;
}

void CSkinScrollCtrl::Paint(HDC dc) const {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (!m_hSkin || m_nCell <= 0 || m_nRowHeight <= 0) {
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_SCROLLBAR));
        return;
    }
    UniqueMemDC skinDC(::CreateCompatibleDC(dc));
    if (!skinDC) return;
    SelectGuard select(skinDC.get(), m_hSkin);

    const int length = m_bVertical ? client.bottom : client.right;
    const int across = m_bVertical ? client.right : client.bottom;
    const int s = m_nCell;
    const int column0 = m_bVertical ? 0 : kScrollCellHorizontal;
    // A span [from, to) along the axis as a client rectangle.
    auto span = [&](int from, int to) {
        return m_bVertical ? RECT{0, from, across, to} : RECT{from, 0, to, across};
    };
    auto draw = [&](int column, int part, const RECT& dest, const RECT* source = nullptr) {
        TileSkinCell(dc, skinDC.get(), s, m_nRowHeight, column0 + column, RowOf(part), dest, source);
    };

    const SkinScrollThumb thumb = ThumbOf(length, s, m_state, m_bDragging);
    const int thumbStart = s + thumb.nOffset;
    const int thumbEnd = thumbStart + thumb.nLength;
    draw(kScrollCellTrack, kScrollPartPageUp, span(s, thumbStart));
    draw(kScrollCellTrack, kScrollPartPageDown, span(thumbEnd, length - s));
    if (thumb.nLength > 0) {
        // The thumb keeps the ends of its cell and repeats the middle, so
        // rounded or bordered ends survive any length.
        const int cellAlong = m_bVertical ? m_nRowHeight : s;
        const int cap = cellAlong > 2 * kThumbCap ? kThumbCap : 0;
        // A span [from, to) of the thumb cell along the axis.
        auto cellPart = [&](int from, int to) {
            return m_bVertical ? RECT{0, from, s, to} : RECT{from, 0, to, m_nRowHeight};
        };
        if (cap > 0) {
            const RECT head = cellPart(0, cap);
            const RECT middle = cellPart(cap, cellAlong - cap);
            const RECT tail = cellPart(cellAlong - cap, cellAlong);
            draw(kScrollCellThumb, kScrollPartThumb, span(thumbStart, thumbStart + cap), &head);
            draw(kScrollCellThumb, kScrollPartThumb, span(thumbStart + cap, thumbEnd - cap), &middle);
            draw(kScrollCellThumb, kScrollPartThumb, span(thumbEnd - cap, thumbEnd), &tail);
        } else {
            draw(kScrollCellThumb, kScrollPartThumb, span(thumbStart, thumbEnd));
        }
    }
    draw(kScrollCellLineUp, kScrollPartLineUp, span(0, std::min(s, length)));
    draw(kScrollCellLineDown, kScrollPartLineDown, span(std::max(length - s, 0), length));
}

void CSkinScrollCtrl::Redraw() {
    if (IsWindow()) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

// --- Messages ------------------------------------------------------------------

bool CSkinScrollCtrl::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The paint covers every pixel.
    if (HandleBufferedPaint(m_hWnd, msg, wParam, result, [this](HDC dc, const RECT&) { Paint(dc); })) return true;
    switch (msg) {
    case WM_LBUTTONDOWN:
        OnLButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    case WM_LBUTTONDBLCLK:
        return true;
    case WM_MOUSEMOVE:
        OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return true;
    case WM_LBUTTONUP:
        OnLButtonUp();
        return true;
    case WM_TIMER:
        OnTimer(wParam);
        return true;
    case WM_MOUSELEAVE:
        OnMouseLeave();
        return true;
    case WM_CAPTURECHANGED:
        OnCaptureChanged(reinterpret_cast<HWND>(lParam));
        return true;
    case SBM_SETSCROLLINFO: {
        const auto* info = reinterpret_cast<const SCROLLINFO*>(lParam);
        if (info) SetScrollInfo(*info, wParam != 0);
        result = m_state.nPos;
        return true;
    }
    case SBM_GETSCROLLINFO: {
        auto* info = reinterpret_cast<SCROLLINFO*>(lParam);
        if (!info) return true;
        const SCROLLINFO mine = GetScrollInfo();
        if (info->fMask & SIF_RANGE) {
            info->nMin = mine.nMin;
            info->nMax = mine.nMax;
        }
        if (info->fMask & SIF_PAGE) info->nPage = mine.nPage;
        if (info->fMask & SIF_POS) info->nPos = mine.nPos;
        if (info->fMask & SIF_TRACKPOS) info->nTrackPos = mine.nTrackPos;
        result = TRUE;
        return true;
    }
    case WM_DESTROY:
        KillWindowTimer(m_hWnd, kScrollRepeatTimer);
        return false;
    default:
        return false;
    }
}

void CSkinScrollCtrl::SendScroll(int code, int pos) {
    HWND parent = ::GetParent(m_hWnd);
    if (!parent) return;
    const bool carriesPos = code == SB_THUMBTRACK || code == SB_THUMBPOSITION;
    const WPARAM wParam = MAKEWPARAM(static_cast<WORD>(code), carriesPos ? static_cast<WORD>(pos) : 0);
    ::SendMessageW(parent, m_bVertical ? WM_VSCROLL : WM_HSCROLL, wParam, reinterpret_cast<LPARAM>(m_hWnd));
}

void CSkinScrollCtrl::OnLButtonDown(POINT pt) {
    m_ptLast = pt;
    CaptureMouse(m_hWnd);
    const int part = PartFromPoint(pt);
    if (part == kScrollPartThumb) {
        m_bDragging = true;
        m_nDragStartPoint = AlongAxis(pt);
        m_nDragStartPos = m_state.nPos;
        m_state.nTrackPos = m_state.nPos;
        Redraw();
        POINT screen = pt;
        ::ClientToScreen(m_hWnd, &screen);
        // A notice for the frame, which handles it itself: the system's
        // default processing would start its own scroll-bar tracking.
        ::SendMessageW(::GetParent(m_hWnd), WM_SYSCOMMAND, m_bVertical ? SC_VSCROLL : SC_HSCROLL,
                       MAKELPARAM(screen.x, screen.y));
        return;
    }
    if (!IsValidPart(part)) return;
    m_nPressedPart = part;
    m_bPressed = true;
    Redraw();
    SetWindowTimer(m_hWnd, kScrollRepeatTimer, kScrollRepeatMs);
    SendScroll(part);
}

void CSkinScrollCtrl::OnMouseMove(POINT pt) {
    m_ptLast = pt;
    if (!m_bTrackingLeave) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
        m_bTrackingLeave = ::TrackMouseEvent(&track) != FALSE;
    }
    if (m_bDragging) {
        const int pos = DragPosition(Length(), m_nCell, m_state, m_nDragStartPos, AlongAxis(pt) - m_nDragStartPoint);
        if (pos != m_state.nTrackPos) {
            m_state.nTrackPos = pos;
            Redraw();
            SendScroll(SB_THUMBTRACK, pos);
        }
        return;
    }
    const int part = PartFromPoint(pt);
    if (IsValidPart(m_nPressedPart)) {
        const bool inside = part == m_nPressedPart;
        if (inside == m_bPressed) return;
        m_bPressed = inside;
        if (inside)
            SetWindowTimer(m_hWnd, kScrollRepeatTimer, kScrollRepeatMs);
        else
            KillWindowTimer(m_hWnd, kScrollRepeatTimer);
        Redraw();
        return;
    }
    if (part != m_nHoverPart) {
        m_nHoverPart = part;
        Redraw();
    }
}

void CSkinScrollCtrl::OnLButtonUp() {
    FinishTracking();
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
}

void CSkinScrollCtrl::FinishTracking() {
    if (m_bDragging) {
        // Cleared before reporting so that whatever the parent does in
        // answer sees a bar at rest.
        m_bDragging = false;
        const int finalPos = m_state.nTrackPos;
        m_state.nTrackPos = -1;
        m_nHoverPart = PartFromPoint(m_ptLast) == kScrollPartThumb ? kScrollPartThumb : kScrollPartNone;
        Redraw();
        SendScroll(SB_THUMBPOSITION, finalPos);
        SendScroll(SB_ENDSCROLL);
        return;
    }
    if (IsValidPart(m_nPressedPart)) {
        KillWindowTimer(m_hWnd, kScrollRepeatTimer);
        m_nPressedPart = kScrollPartNone;
        m_bPressed = false;
        Redraw();
    }
}

void CSkinScrollCtrl::OnTimer(UINT_PTR id) {
    if (id != kScrollRepeatTimer) return;
    if (IsValidPart(m_nPressedPart) && m_bPressed)
        SendScroll(m_nPressedPart);
    else
        KillWindowTimer(m_hWnd, kScrollRepeatTimer);
}

void CSkinScrollCtrl::OnMouseLeave() {
    m_bTrackingLeave = false;
    m_ptLast = {-1, -1};
    // A drag follows the captured pointer wherever it goes; a leave notice
    // must not move the thumb to the "outside" position.
    if (m_bDragging) return;
    if (IsValidPart(m_nPressedPart)) {
        if (m_bPressed) {
            m_bPressed = false;
            KillWindowTimer(m_hWnd, kScrollRepeatTimer);
            Redraw();
        }
        return;
    }
    if (IsValidPart(m_nHoverPart)) {
        m_nHoverPart = kScrollPartNone;
        Redraw();
    }
}

void CSkinScrollCtrl::OnCaptureChanged(HWND gaining) {
    // Another window took the pointer in the middle of a press or drag.
    if (gaining != m_hWnd) FinishTracking();
}

}  // namespace vexa
