// A tooltip over the whole client area of one control, shared by the skinned
// widgets: the control relays its messages to it, and it is destroyed with
// the control (it is a top-level window owned by the control's top-level
// window, so it would otherwise outlive the control).
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

namespace vexa {

class CToolTip {
public:
    CToolTip() = default;
    ~CToolTip() { Destroy(); }
    CToolTip(const CToolTip&) = delete;
    CToolTip& operator=(const CToolTip&) = delete;

    // Creates the tooltip over `tool`'s client area with `text`, an initial
    // delay of `initialDelayMs`, and active. False when it could not be made.
    bool Create(HWND tool, const std::wstring& text, int initialDelayMs = kInitialDelayMs);
    void Destroy() noexcept;
    bool IsCreated() const noexcept { return m_hTip != nullptr; }
    HWND GetHwnd() const noexcept { return m_hTip; }

    void SetText(const std::wstring& text);
    // The text the tooltip shows (the stored text before it is created).
    std::wstring GetText() const;
    void Activate(bool active);
    // Follows a change of the control's size.
    void UpdateRect();
    // Passes one message of the control to the tooltip (it only looks at
    // mouse messages), so it can time and place its tip.
    void Relay(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) const noexcept;

    static constexpr int kInitialDelayMs = 500;

private:
    void FillToolInfo(TTTOOLINFOW& info) const;

    HWND m_hTip = nullptr;
    HWND m_hTool = nullptr;
    std::wstring m_text;
};

}  // namespace vexa
