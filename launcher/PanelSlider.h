// Slides one of the box's panels in or out. The frames run on the thread
// that owns the panel, from a timer of the box, so every window call stays
// on that thread. A request for a panel that is still moving takes over
// from where it is: the later request wins and the panel ends in the state
// it asked for.
#pragma once

#include <windows.h>

#include <functional>

namespace vexa {

class CPanelSlider {
public:
    struct Motion {
        bool show;        // slide in (shown, activated) or out (hidden)
        bool downward;    // the panel moves towards the bottom of the screen
        DWORD duration;   // milliseconds for the whole way
    };

    // `panel` slides at `offset` from the top-left of `host`, which carries
    // the frame timer `timerId`.
    void Attach(HWND panel, HWND host, UINT_PTR timerId, POINT offset);

    // Starts a slide; `done` runs on this thread when it has arrived.
    void Start(const Motion& motion, std::function<void()> done);
    // The host's timer: the next frame.
    void OnTimer();
    // Ends a running slide at once in its final state (without `done`).
    void Finish();
    bool IsRunning() const { return m_running; }
    // The panel's visible share of its height (1: all, 0: none) in the frame
    // now on screen.
    double Visible() const { return m_visible; }

    static constexpr UINT kFrameMs = 10;

private:
    void Place(double visible);
    void Arrive();

    HWND m_panel = nullptr;
    HWND m_host = nullptr;
    UINT_PTR m_timerId = 0;
    POINT m_offset{};
    Motion m_motion{};
    std::function<void()> m_done;
    bool m_running = false;
    double m_visible = 0.0;
    double m_from = 0.0;
    DWORD m_started = 0;
    DWORD m_length = 0;  // ms for the stretch from m_from to the target
};

}  // namespace vexa
