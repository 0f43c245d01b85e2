#include "skin/PointerGestures.h"

#include "framework/ThreadAffinity.h"

namespace vexa {

bool CHoverTracker::OnMouseMove(HWND hwnd) {
    if (m_bHover) return false;
    m_bHover = true;
    SetWindowTimer(hwnd, m_timerId, kPollMs);
    return true;
}

bool CHoverTracker::OnTimer(HWND hwnd) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::ScreenToClient(hwnd, &cursor);
    RECT client{};
    ::GetClientRect(hwnd, &client);
    if (::PtInRect(&client, cursor)) return false;
    KillWindowTimer(hwnd, m_timerId);
    m_bHover = false;
    return true;
}

void CHoverTracker::Stop(HWND hwnd) {
    KillWindowTimer(hwnd, m_timerId);
    m_bHover = false;
}

void CClickTimer::OnButtonDown(HWND hwnd) {
    m_bPending = true;
    SetWindowTimer(hwnd, m_timerId, kDelayMs);
}

void CClickTimer::OnTimer(HWND hwnd) {
    KillWindowTimer(hwnd, m_timerId);
    if (!m_bPending) return;
    m_bPending = false;
    ::PostMessageW(hwnd, WM_LBUTTONDOWN, kConfirmedClick | MK_LBUTTON, 0);
}

void CClickTimer::Stop(HWND hwnd) {
    KillWindowTimer(hwnd, m_timerId);
    m_bPending = false;
}

}  // namespace vexa
