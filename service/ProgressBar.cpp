/*
 * A self-painted progress control that the update thread drives with the standard PBM_ messages.
 * Range and position map to a bar width through Fraction(). m_nLastWidth caches the last drawn
 * width, so SetPos redraws and sends WM_SERVICE_PROGRESS only when the pixel width changes. Range
 * changes and WM_SIZE reset that cache. Painting goes through a memory DC and splits the client
 * area into bar and rest, each filled and texted in its own colours.
 */
#include "ProgressBar.h"

#include "framework/Handles.h"
#include "framework/MemoryDC.h"

#include <commctrl.h>

#include "service/ServiceMessages.h"

#include <cwchar>

namespace vexa {

void CProgressBar::SetRange(int minimum, int maximum) {
    m_nMin = minimum;
    m_nMax = maximum;
    // -1 matches no real width, so the next SetPos always redraws and notifies.
    m_nLastWidth = -1;
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

double CProgressBar::Fraction() const {
    // An empty or inverted range gives 0 rather than a division by zero or a negative span.
    if (m_nMax <= m_nMin) return 0.0;
    return static_cast<double>(m_nPos - m_nMin) / static_cast<double>(m_nMax - m_nMin);
}

int CProgressBar::SetPos(int position) {
    if (!m_hWnd) return -1;
    m_nPos = position;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Example: client width 200, range 0..500000, position 125000 gives fraction 0.25 and width
    // 50. A step that moves the bar by less than a pixel returns here without drawing.
    const int width = static_cast<int>(client.right * Fraction());
    if (width == m_nLastWidth) return m_nPos;
    // The percent is truncated: a fraction of 0.256 sends 25.
    if (m_hNotify) ::SendMessageW(m_hNotify, WM_SERVICE_PROGRESS, 0, static_cast<LPARAM>(Fraction() * 100));
    m_nLastWidth = width;
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    return m_nPos;
}

void CProgressBar::SetText(const std::wstring& text) {
    if (m_hWnd) ::SetWindowTextW(m_hWnd, text.c_str());
}

void CProgressBar::UseSetupPalette() {
    m_crBar = RGB(24, 116, 239);
    m_crRest = RGB(0, 0, 0);
    m_crBarText = RGB(255, 255, 255);
    m_crRestText = RGB(255, 255, 255);
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

bool CProgressBar::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    // The update thread drives the bar with the control's own messages.
    case PBM_SETRANGE32:
        SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
        result = 0;
        return true;
    case PBM_SETPOS: {
        // PBM_SETPOS answers with the previous position, so it is saved first. Without a window
        // SetPos changes nothing and returns -1.
        const int previous = m_nPos;
        SetPos(static_cast<int>(wParam));
        result = previous;
        return true;
    }
    case PBM_DELTAPOS:
        // The old position is read before the move, as these messages answer with it.
        result = m_nPos;
        OffsetPos(static_cast<int>(wParam));
        return true;
    case PBM_STEPIT:
        result = m_nPos;
        StepIt();
        return true;
    case PBM_GETPOS:
        result = m_nPos;
        return true;
    case WM_PAINT: {
        PaintDC paint(m_hWnd);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        CMemoryDC buffer(paint.get(), client);
        Paint(buffer.get(), client);
        result = 0;
        return true;
    }
    case WM_ERASEBKGND:
        result = 1;  // painting covers everything
        return true;
    case WM_SIZE:
        // A new client width makes the cached width stale. Returning false lets the default
        // handling run too.
        m_nLastWidth = -1;
        return false;
    default:
        return false;
    }
}

void CProgressBar::Paint(HDC dc, const RECT& client) {
    // Same empty-range rule as Fraction: nothing is drawn, not even the background.
    if (m_nMin >= m_nMax) return;
    const int width = static_cast<int>(client.right * Fraction());
    RECT bar = client, rest = client;
    bar.right = width;
    rest.left = width;
    UniqueBrush barBrush(::CreateSolidBrush(m_crBar));
    UniqueBrush restBrush(::CreateSolidBrush(m_crRest));
    ::FillRect(dc, &bar, barBrush.get());
    ::FillRect(dc, &rest, restBrush.get());

    wchar_t text[256] = {};
    ::GetWindowTextW(m_hWnd, text, 255);
    // The window text wins. Only when it is empty is the percentage shown.
    if (!text[0]) std::swprintf(text, 256, L"同步数据文件:%d%%", static_cast<int>(Fraction() * 100));

    UniqueFont font(::CreateFontW(20, 7, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, L"宋体"));
    SelectGuard selectFont(dc, font.get());
    ::SetBkMode(dc, TRANSPARENT);
    // Each half of the text gets its own colour, clipped to its half.
    for (const auto& [area, colour] : {std::make_pair(bar, m_crBarText), std::make_pair(rest, m_crRestText)}) {
        // At position 0 the bar half has no width and is skipped.
        if (area.right <= area.left) continue;
        // Restores the clip after each half, so the second half is not clipped by the first one's
        // rectangle.
        SavedDC saved(dc);
        ::IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
        ::SetTextColor(dc, colour);
        // Both halves lay out the same text over the whole client area, so the colour changes
        // exactly at the bar's edge.
        RECT all = client;
        ::DrawTextW(dc, text, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
}

}  // namespace vexa
