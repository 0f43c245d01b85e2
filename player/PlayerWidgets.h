// The player window's own small controls: the volume slider, the buffer
// indicator and the eight invisible border grips that resize the window.
#pragma once

#include "framework/Handles.h"
#include "framework/Window.h"
#include "player/PlayerRules.h"
#include "skin/ToolTip.h"

namespace vexa {

// Slider -> its parent, sent: lParam points at the new value (1..100).
constexpr UINT WM_PLAYER_VOLUME = WM_USER + 120;
// Grip -> its parent, sent: lParam points at the new window RECT (screen).
constexpr UINT WM_PLAYER_GRIPSIZE = WM_USER + 121;

class CVolumeSlider : public CWindow {
public:
    static constexpr int kMin = 1;
    static constexpr int kMax = 100;
    static constexpr int kWidth = 79;
    static constexpr int kHeight = 13;

    // `track`, `thumb`: the empty track and its thumb; `filled`, `filledThumb`:
    // the part left of the thumb and the thumb while dragged. Owned.
    bool Create(HWND parent, int id, int x, int y, UniqueBitmap track, UniqueBitmap thumb, UniqueBitmap filled,
                UniqueBitmap filledThumb);
    int Value() const noexcept { return m_nValue; }
    void SetValue(int value);

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Paint(HDC dc);
    void TrackTo(int x);

    UniqueBitmap m_bmpTrack;
    UniqueBitmap m_bmpThumb;
    UniqueBitmap m_bmpFilled;
    UniqueBitmap m_bmpFilledThumb;
    int m_nValue = 50;
    bool m_bDragging = false;
    CToolTip m_toolTip;
};

class CBufferIndicator : public CWindow {
public:
    static constexpr int kWidth = 28;
    static constexpr int kHeight = 15;
    static constexpr UINT_PTR kBusyTimer = 1;
    static constexpr UINT kBusyStepMs = 300;

    bool Create(HWND parent, int id, int x, int y, UniqueBitmap empty, UniqueBitmap full);
    // 0..100 (clamped); ends busy mode.
    void SetValue(int value);
    int GetValue() const noexcept { return m_nValue; }
    // Busy mode: one block walks along the bar every 300 ms.
    void SetBusy(bool busy);
    bool IsBusy() const noexcept { return m_bBusy; }

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void Paint(HDC dc);

    UniqueBitmap m_bmpEmpty;
    UniqueBitmap m_bmpFull;
    int m_nValue = 0;
    bool m_bBusy = false;
    int m_nStep = 0;
};

// One of the eight invisible grips along the window's edge.
class CBorderButton : public CWindow {
public:
    static constexpr int kThickness = 5;

    bool Create(HWND parent, Grip grip, int id);
    Grip GetGrip() const noexcept { return m_grip; }
    void SetMinimumWidth(int width) noexcept { m_nMinWidth = width; }
    int MinimumWidth() const noexcept { return m_nMinWidth; }
    // Places the grip along the parent's client edge of `width` x `height`.
    void Place(int width, int height);

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    Grip m_grip = Grip::TopLeft;
    int m_nMinWidth = kPlayerMinWidth;
    bool m_bDragging = false;
};

}  // namespace vexa
