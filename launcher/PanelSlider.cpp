#include "PanelSlider.h"

#include "framework/ThreadAffinity.h"

#include <algorithm>
#include <cmath>

namespace vexa {

void CPanelSlider::Attach(HWND panel, HWND host, UINT_PTR timerId, POINT offset) {
    m_panel = panel;
    m_host = host;
    m_timerId = timerId;
    m_offset = offset;
    m_visible = ::IsWindowVisible(panel) ? 1.0 : 0.0;
}

void CPanelSlider::Start(const Motion& motion, std::function<void()> done) {
    if (!m_panel || !m_host) return;
    AssertWindowThread(m_panel, "panel slide");
    // From where the panel is now: a reversal does not jump.
    if (!m_running) m_visible = ::IsWindowVisible(m_panel) ? 1.0 : 0.0;
    m_motion = motion;
    m_done = std::move(done);
    m_from = m_visible;
    const double target = motion.show ? 1.0 : 0.0;
    m_length = static_cast<DWORD>(std::lround(motion.duration * std::fabs(target - m_from)));
    m_started = ::GetTickCount();
    m_running = true;
    if (motion.show && !::IsWindowVisible(m_panel)) {
        Place(0.0);
        ::ShowWindow(m_panel, SW_SHOW);  // shown and activated, as yet with nothing visible
    }
    if (m_length == 0) {
        Arrive();
        return;
    }
    SetWindowTimer(m_host, m_timerId, kFrameMs);
}

void CPanelSlider::OnTimer() {
    if (!m_running) {
        KillWindowTimer(m_host, m_timerId);
        return;
    }
    const DWORD elapsed = ::GetTickCount() - m_started;
    if (elapsed >= m_length) {
        Arrive();
        return;
    }
    const double target = m_motion.show ? 1.0 : 0.0;
    Place(m_from + (target - m_from) * elapsed / m_length);
}

void CPanelSlider::Finish() {
    if (!m_running) return;
    m_done = nullptr;
    Arrive();
}

// The panel at `visible` of its way: moved along its direction from its home
// place and clipped to the part that lies inside the home rectangle.
void CPanelSlider::Place(double visible) {
    m_visible = std::clamp(visible, 0.0, 1.0);
    RECT host{};
    RECT panel{};
    if (!::GetWindowRect(m_host, &host) || !::GetWindowRect(m_panel, &panel)) return;
    const int width = panel.right - panel.left;
    const int height = panel.bottom - panel.top;
    const int shown = static_cast<int>(std::lround(height * m_visible));
    // Sliding in downwards or out upwards, the panel passes the top edge of
    // its place, so its lower part is what shows; the other two pass the
    // bottom edge and show their upper part.
    const bool throughTop = m_motion.show == m_motion.downward;
    const int top = host.top + m_offset.y + (throughTop ? shown - height : height - shown);
    ::SetWindowPos(m_panel, nullptr, host.left + m_offset.x, top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    HRGN region = throughTop ? ::CreateRectRgn(0, height - shown, width, height) : ::CreateRectRgn(0, 0, width, shown);
    if (region && !::SetWindowRgn(m_panel, region, TRUE)) ::DeleteObject(region);  // the window owns it on success
}

void CPanelSlider::Arrive() {
    KillWindowTimer(m_host, m_timerId);
    m_running = false;
    RECT host{};
    ::GetWindowRect(m_host, &host);
    // A hidden panel is hidden before its clip goes, so it never flashes whole.
    if (!m_motion.show) ::ShowWindow(m_panel, SW_HIDE);
    ::SetWindowPos(m_panel, nullptr, host.left + m_offset.x, host.top + m_offset.y, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SetWindowRgn(m_panel, nullptr, m_motion.show);
    m_visible = m_motion.show ? 1.0 : 0.0;
    if (m_motion.show) ::RedrawWindow(m_panel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    if (auto done = std::move(m_done)) {
        m_done = nullptr;
        done();
    }
}

}  // namespace vexa
