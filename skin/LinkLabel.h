// The link label: a static control that shows a URL in link colours with an
// underlined font and a hand cursor, shows the URL as its tooltip and tells
// its owner window when it is clicked.
#pragma once

#include "framework/Handles.h"
#include "framework/Window.h"
#include "skin/ToolTip.h"

#include <string>

namespace vexa {

// Posted to the owner window when a link label is clicked; wParam 0, lParam 0.
constexpr UINT kLinkLabelClickMessage = WM_USER + 40;

class CLinkLabel : public CSubclassWindow {
public:
    CLinkLabel() = default;
    ~CLinkLabel() override;

    // Takes over an existing static control (hides CSubclassWindow's
    // versions, which do not set it up): adds the notify style, pairs URL
    // and window text (an empty one takes the other), builds the link font,
    // fits the window when auto-size is on, loads the hand cursor and
    // creates the tooltip.
    bool Attach(HWND hwnd);
    bool AttachDlgItem(HWND dialog, int id) { return Attach(::GetDlgItem(dialog, id)); }

    // Stores the URL, re-fits the window (auto-size) and updates the tooltip.
    void SetUrl(const std::wstring& url);
    const std::wstring& GetUrl() const noexcept { return m_strUrl; }

    void SetLinkColor(COLORREF color) { m_crLink = color; Redraw(); }
    COLORREF GetLinkColor() const noexcept { return m_crLink; }
    void SetVisitedColor(COLORREF color) { m_crVisited = color; Redraw(); }
    COLORREF GetVisitedColor() const noexcept { return m_crVisited; }
    void SetHoverColor(COLORREF color) { m_crHover = color; Redraw(); }
    COLORREF GetHoverColor() const noexcept { return m_crHover; }
    // The colour the text is drawn in now.
    COLORREF GetCurrentColor() const noexcept;

    void SetVisited(bool visited) { m_bVisited = visited; Redraw(); }
    bool IsVisited() const noexcept { return m_bVisited; }
    bool IsHovered() const noexcept { return m_bHover; }
    void SetUnderline(bool underline);
    bool IsUnderline() const noexcept { return m_bUnderline; }
    // On by default; takes effect at the next fit (attach, URL or text).
    void SetAutoSize(bool autoSize) noexcept { m_bAutoSize = autoSize; }
    bool IsAutoSize() const noexcept { return m_bAutoSize; }
    // The window that receives the click message; the parent by default.
    void SetOwner(HWND owner) noexcept { m_hOwner = owner; }
    HWND GetOwner() const noexcept { return m_hOwner; }

    HFONT GetFont() const noexcept { return m_font.get(); }
    HCURSOR GetCursor() const noexcept { return m_cursor.get(); }
    const CToolTip& GetToolTip() const noexcept { return m_toolTip; }

    // Sizes the window to its text in the link font, keeping it aligned
    // like the static's text within its old rectangle.
    void FitToText();
    // Paints the text into `dc` (also used for WM_PRINTCLIENT).
    void Paint(HDC dc) const;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnMouseMove(LPARAM lParam);
    void OnLButtonUp(LPARAM lParam);

private:
    void BuildFont();
    void LoadHandCursor();
    std::wstring WindowText() const;
    void Redraw();

    std::wstring m_strUrl;
    COLORREF m_crLink = RGB(0, 0, 255);
    COLORREF m_crVisited = RGB(128, 0, 128);
    COLORREF m_crHover = RGB(255, 0, 0);
    bool m_bVisited = false;
    bool m_bHover = false;
    bool m_bUnderline = true;
    bool m_bPressed = false;
    UniqueFont m_font;
    UniqueCursor m_cursor;
    CToolTip m_toolTip;
    bool m_bAutoSize = true;
    HWND m_hOwner = nullptr;
};

}  // namespace vexa
