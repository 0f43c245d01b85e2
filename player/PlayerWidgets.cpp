// The volume slider, the buffer indicator and the border grips.
#include "player/PlayerWidgets.h"

#include "framework/MemoryDC.h"
#include "framework/ThreadAffinity.h"

#include <windowsx.h>

#include <algorithm>

namespace vexa {

namespace {

constexpr wchar_t kSliderClass[] = L"VexaVolumeSlider";
constexpr wchar_t kBufferClass[] = L"VexaBufferIndicator";
constexpr wchar_t kGripClass[] = L"VexaBorderButton";

void Blit(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
    if (!bitmap) return;
    UniqueMemDC source(::CreateCompatibleDC(dc));
    if (!source) return;
    SelectGuard select(source.get(), bitmap);
    ::BitBlt(dc, x, y, width, height, source.get(), 0, 0, SRCCOPY);
}

SIZE BitmapSize(HBITMAP bitmap) {
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(info), &info)) return SIZE{0, 0};
    return SIZE{info.bmWidth, info.bmHeight};
}

}  // namespace

// --- volume slider ------------------------------------------------------------------

bool CVolumeSlider::Create(HWND parent, int id, int x, int y, UniqueBitmap track, UniqueBitmap thumb,
                           UniqueBitmap filled, UniqueBitmap filledThumb) {
    m_bmpTrack = std::move(track);
    m_bmpThumb = std::move(thumb);
    m_bmpFilled = std::move(filled);
    m_bmpFilledThumb = std::move(filledThumb);
    if (!RegisterClass(kSliderClass, CS_HREDRAW | CS_VREDRAW, ::LoadCursorW(nullptr, IDC_HAND))) return false;
    if (!CWindow::Create(kSliderClass, L"", WS_CHILD | WS_VISIBLE, 0, x, y, kWidth, kHeight, parent,
                         static_cast<UINT_PTR>(id)))
        return false;
    m_toolTip.Create(m_hWnd, L"调节音量");
    return true;
}

void CVolumeSlider::SetValue(int value) {
    value = std::clamp(value, kMin, kMax);
    if (value == m_nValue) return;
    m_nValue = value;
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CVolumeSlider::TrackTo(int x) {
    const SIZE thumb = BitmapSize(m_bmpThumb.get());
    const int travel = std::max(1, static_cast<int>(kWidth - thumb.cx));
    const int value = kMin + (std::clamp(x - static_cast<int>(thumb.cx) / 2, 0, travel) * (kMax - kMin) + travel / 2) / travel;
    SetValue(value);
    int sent = m_nValue;
    ::SendMessageW(::GetParent(m_hWnd), WM_PLAYER_VOLUME, 0, reinterpret_cast<LPARAM>(&sent));
}

void CVolumeSlider::Paint(HDC dc) {
    const SIZE thumb = BitmapSize(m_bmpThumb.get());
    const int travel = std::max(1, static_cast<int>(kWidth - thumb.cx));
    const int thumbX = (m_nValue - kMin) * travel / (kMax - kMin);
    Blit(dc, m_bmpTrack.get(), 0, 0, kWidth, kHeight);
    // The part left of the thumb shows the filled track.
    Blit(dc, m_bmpFilled.get(), 0, 0, thumbX + static_cast<int>(thumb.cx) / 2, kHeight);
    Blit(dc, m_bDragging ? m_bmpFilledThumb.get() : m_bmpThumb.get(), thumbX, 0, thumb.cx, kHeight);
}

bool CVolumeSlider::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (HandleBufferedPaint(m_hWnd, msg, wParam, result, [this](HDC dc, const RECT&) { Paint(dc); })) return true;
    switch (msg) {
    case WM_LBUTTONDOWN:
        m_bDragging = true;
        CaptureMouse(m_hWnd);
        TrackTo(GET_X_LPARAM(lParam));
        result = 0;
        return true;
    case WM_MOUSEMOVE:
        if (m_bDragging) TrackTo(GET_X_LPARAM(lParam));
        result = 0;
        return true;
    case WM_LBUTTONUP:
        if (m_bDragging) {
            m_bDragging = false;
            ::ReleaseCapture();
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
        result = 0;
        return true;
    case WM_CAPTURECHANGED:
        m_bDragging = false;
        return false;
    default:
        return false;
    }
}

// --- buffer indicator ---------------------------------------------------------------

bool CBufferIndicator::Create(HWND parent, int id, int x, int y, UniqueBitmap empty, UniqueBitmap full) {
    m_bmpEmpty = std::move(empty);
    m_bmpFull = std::move(full);
    if (!RegisterClass(kBufferClass)) return false;
    return CWindow::Create(kBufferClass, L"", WS_CHILD | WS_VISIBLE, 0, x, y, kWidth, kHeight, parent,
                           static_cast<UINT_PTR>(id));
}

void CBufferIndicator::SetValue(int value) {
    SetBusy(false);
    m_nValue = std::clamp(value, 0, 100);
    if (m_hWnd) ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CBufferIndicator::SetBusy(bool busy) {
    if (busy == m_bBusy) return;
    m_bBusy = busy;
    m_nStep = 0;
    if (!m_hWnd) return;
    if (busy)
        SetWindowTimer(m_hWnd, kBusyTimer, kBusyStepMs);
    else
        KillWindowTimer(m_hWnd, kBusyTimer);
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CBufferIndicator::Paint(HDC dc) {
    Blit(dc, m_bmpEmpty.get(), 0, 0, kWidth, kHeight);
    if (!m_bmpFull) return;
    UniqueMemDC source(::CreateCompatibleDC(dc));
    if (!source) return;
    SelectGuard select(source.get(), m_bmpFull.get());
    if (m_bBusy) {
        // Step 6 shows no block: the walk starts again from the left.
        if (m_nStep < 6) ::BitBlt(dc, 2 + 4 * m_nStep, 0, 4, kHeight, source.get(), 2 + 4 * m_nStep, 0, SRCCOPY);
        return;
    }
    ::BitBlt(dc, 0, 0, BufferFillWidth(m_nValue), kHeight, source.get(), 0, 0, SRCCOPY);
}

bool CBufferIndicator::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    if (HandleBufferedPaint(m_hWnd, msg, wParam, result, [this](HDC dc, const RECT&) { Paint(dc); })) return true;
    switch (msg) {
    case WM_TIMER:
        if (wParam != kBusyTimer) return false;
        m_nStep = (m_nStep + 1) % 7;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        result = 0;
        return true;
    default:
        return false;
    }
}

// --- border grips -------------------------------------------------------------------

bool CBorderButton::Create(HWND parent, Grip grip, int id) {
    m_grip = grip;
    if (!RegisterClass(kGripClass, 0, nullptr, nullptr)) return false;
    return CWindow::Create(kGripClass, L"", WS_CHILD | WS_VISIBLE, WS_EX_TRANSPARENT, 0, 0, kThickness,
                           kThickness, parent, static_cast<UINT_PTR>(id));
}

void CBorderButton::Place(int width, int height) {
    const int t = kThickness;
    RECT rc{};
    switch (m_grip) {
    case Grip::TopLeft: rc = {0, 0, t, t}; break;
    case Grip::Top: rc = {t, 0, width - t, t}; break;
    case Grip::TopRight: rc = {width - t, 0, width, t}; break;
    case Grip::Right: rc = {width - t, t, width, height - t}; break;
    case Grip::BottomRight: rc = {width - t, height - t, width, height}; break;
    case Grip::Bottom: rc = {t, height - t, width - t, height}; break;
    case Grip::BottomLeft: rc = {0, height - t, t, height}; break;
    case Grip::Left: rc = {0, t, t, height - t}; break;
    }
    ::SetWindowPos(m_hWnd, HWND_TOP, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOACTIVATE);
}

bool CBorderButton::HandleMessage(UINT msg, WPARAM, LPARAM, LRESULT& result) {
    switch (msg) {
    case WM_SETCURSOR: {
        LPCWSTR cursor = IDC_SIZEALL;
        switch (m_grip) {
        case Grip::TopLeft:
        case Grip::BottomRight: cursor = IDC_SIZENWSE; break;
        case Grip::TopRight:
        case Grip::BottomLeft: cursor = IDC_SIZENESW; break;
        case Grip::Top:
        case Grip::Bottom: cursor = IDC_SIZENS; break;
        case Grip::Left:
        case Grip::Right: cursor = IDC_SIZEWE; break;
        }
        ::SetCursor(::LoadCursorW(nullptr, cursor));
        result = TRUE;
        return true;
    }
    case WM_LBUTTONDOWN:
        m_bDragging = true;
        CaptureMouse(m_hWnd);
        result = 0;
        return true;
    case WM_MOUSEMOVE: {
        if (!m_bDragging) return false;
        const HWND window = ::GetParent(m_hWnd);
        RECT current{};
        ::GetWindowRect(window, &current);
        POINT at{};
        ::GetCursorPos(&at);
        const PlayerRect before{current.left, current.top, current.right, current.bottom};
        const PlayerRect after = DragGrip(before, m_grip, at.x, at.y, m_nMinWidth, kPlayerMinHeight);
        if (!(after == before)) {
            RECT rect{after.left, after.top, after.right, after.bottom};
            ::SendMessageW(window, WM_PLAYER_GRIPSIZE, 0, reinterpret_cast<LPARAM>(&rect));
        }
        result = 0;
        return true;
    }
    case WM_LBUTTONUP:
        if (m_bDragging) {
            m_bDragging = false;
            ::ReleaseCapture();
        }
        result = 0;
        return true;
    case WM_CAPTURECHANGED:
        m_bDragging = false;
        return false;
    default:
        return false;
    }
}

}  // namespace vexa
