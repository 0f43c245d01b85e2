// The pointer gestures of the skinned rows and tiles. Hover is tracked by
// polling the pointer on a timer (a row that moves away from under a still
// pointer gets no mouse message at all), and a single click is told from a
// double click by waiting out the double-click time before it counts. Both
// use timers of the window they serve, on its own thread.
#pragma once

#include <windows.h>

namespace vexa {

class CHoverTracker {
public:
    static constexpr UINT kPollMs = 100;

    explicit CHoverTracker(UINT_PTR timerId) noexcept : m_timerId(timerId) {}

    bool IsHovered() const noexcept { return m_bHover; }
    // WM_MOUSEMOVE: true when the hover has just begun (repaint).
    bool OnMouseMove(HWND hwnd);
    // WM_TIMER of the tracker's timer: true when the pointer has just left
    // the window's client area (repaint).
    bool OnTimer(HWND hwnd);
    void Stop(HWND hwnd);

private:
    UINT_PTR m_timerId;
    bool m_bHover = false;
};

class CClickTimer {
public:
    static constexpr UINT kDelayMs = 200;
    // A press carrying this marker is the confirmed single click the window
    // posts itself once the double-click time has passed.
    static constexpr WPARAM kConfirmedClick = 0x8000;

    explicit CClickTimer(UINT_PTR timerId) noexcept : m_timerId(timerId) {}

    static bool IsConfirmed(WPARAM flags) noexcept { return (flags & kConfirmedClick) != 0; }
    // WM_LBUTTONDOWN without the marker: the click waits.
    void OnButtonDown(HWND hwnd);
    // WM_LBUTTONDBLCLK: the waiting click never counts.
    void OnDoubleClick() noexcept { m_bPending = false; }
    // WM_TIMER of the click timer: a click still waiting comes back as a
    // press with the marker.
    void OnTimer(HWND hwnd);
    void Stop(HWND hwnd);

private:
    UINT_PTR m_timerId;
    bool m_bPending = false;
};

}  // namespace vexa
