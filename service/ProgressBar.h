// The update progress bar: a progress control that paints itself in two
// colours with a centred percentage text, and tells a window whenever the
// drawn bar width changes.
#pragma once

#include "framework/Window.h"

#include <string>

namespace vexa {

class CProgressBar : public CSubclassWindow {
public:
    void SetRange(int minimum, int maximum);
    // Stores `position` and redraws when the drawn width changes; returns
    // the new position, or -1 when the control has no window.
    int SetPos(int position);
    int OffsetPos(int delta) { return SetPos(m_nPos + delta); }
    int StepIt() { return SetPos(m_nPos + m_nStep); }
    void SetStep(int step) { m_nStep = step; }
    void SetText(const std::wstring& text);
    void SetNotifyWindow(HWND window) { m_hNotify = window; }
    int GetPos() const { return m_nPos; }

    void SetBarColour(COLORREF c) { m_crBar = c; }
    void SetRestColour(COLORREF c) { m_crRest = c; }
    void SetBarTextColour(COLORREF c) { m_crBarText = c; }
    void SetRestTextColour(COLORREF c) { m_crRestText = c; }
    COLORREF GetBarColour() const { return m_crBar; }
    COLORREF GetRestColour() const { return m_crRest; }
    COLORREF GetBarTextColour() const { return m_crBarText; }
    COLORREF GetRestTextColour() const { return m_crRestText; }
    // The colours of the first-run installation.
    void UseSetupPalette();

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    double Fraction() const;
    void Paint(HDC dc, const RECT& client);

    int m_nMin = 0;
    int m_nMax = 500000;
    int m_nPos = 0;
    int m_nStep = 1;
    int m_nLastWidth = -1;
    HWND m_hNotify = nullptr;
    COLORREF m_crBar = RGB(213, 127, 125);
    COLORREF m_crRest = RGB(180, 26, 24);
    COLORREF m_crBarText = RGB(29, 152, 12);
    COLORREF m_crRestText = RGB(0, 0, 0);
};

}  // namespace vexa
