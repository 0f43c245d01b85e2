// The skinned bitmap button: a push button made owner-drawn that shows one
// of four pictures (normal, hover, pressed, disabled) cut from a skin
// bitmap, tracks the pointer itself, can keep a latched state and can carry
// a tooltip.
//
// Drawing: the button control asks its parent to draw it (WM_DRAWITEM), so
// the parent forwards that message:
//     case WM_DRAWITEM:
//         if (CSkinButton::DrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
#pragma once

#include "framework/Handles.h"
#include "framework/Window.h"
#include "skin/ToolTip.h"

#include <string>

namespace vexa {

class CSkinButton : public CSubclassWindow {
public:
    // The four picture slots, in the order the window layouts list them.
    enum class Image { Normal, Hover, Pressed, Disabled };

    CSkinButton() = default;
    ~CSkinButton() override;

    // Takes over an existing button and makes it owner-drawn without a tab
    // stop (hides CSubclassWindow's versions, which do not set it up).
    bool Attach(HWND hwnd);
    bool AttachDlgItem(HWND dialog, int id) { return Attach(::GetDlgItem(dialog, id)); }
    // Creates a visible owner-drawn child button at `rect` (parent client
    // coordinates) with `name` as window text, and takes it over. The
    // window is destroyed with this object.
    bool Create(HWND parent, int id, const RECT& rect, const wchar_t* name);

    // Takes ownership of the four pictures; the previous four are freed.
    void SetBitmaps(UniqueBitmap normal, UniqueBitmap hover, UniqueBitmap pressed, UniqueBitmap disabled);
    HBITMAP GetBitmap(Image image) const noexcept;

    void SetToggleMode(bool toggle) noexcept { m_bToggle = toggle; }
    bool IsToggleMode() const noexcept { return m_bToggle; }
    // Repaints only when the state changes.
    void SetLatched(bool latched);
    bool IsLatched() const noexcept { return m_bLatched; }
    bool IsHovered() const noexcept { return m_bHover; }

    // Creates the tooltip on first use (500 ms initial delay, over the
    // whole client area), sets its text and activates it or not.
    bool SetToolTipText(const std::wstring& text, bool activate = true);
    const CToolTip& GetToolTip() const noexcept { return m_toolTip; }

    // The picture for the current state; `itemState` carries the system's
    // ODS_SELECTED (pushed) and ODS_DISABLED flags.
    Image ImageFor(UINT itemState) const noexcept;
    // Copies that picture at (0, 0) at client size into `dc`.
    void Draw(HDC dc, UINT itemState) const;
    // The parent's WM_DRAWITEM hook: draws the item when it is a button of
    // this class and says whether it was.
    static bool DrawItem(const DRAWITEMSTRUCT* item);

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnMouseMove(WPARAM wParam, LPARAM lParam);
    void Repaint();

private:
    UniqueBitmap m_bmpNormal;
    UniqueBitmap m_bmpHover;
    UniqueBitmap m_bmpPressed;
    UniqueBitmap m_bmpDisabled;
    bool m_bToggle = false;
    bool m_bLatched = false;
    bool m_bHover = false;
    bool m_bCreated = false;
    CToolTip m_toolTip;
};

}  // namespace vexa
