// The label: a static control that paints its own text (or an icon) with
// its own colours, background and font.
//
// Every setter takes a redraw flag; redrawing invalidates the control,
// erases it and redraws its frame.
#pragma once

#include "framework/Handles.h"
#include "framework/Window.h"

#include <string>

namespace vexa {

class CLabel : public CSubclassWindow {
public:
    CLabel();
    ~CLabel() override;

    // Takes over an existing static control and copies its font (hides
    // CSubclassWindow's versions, which do not set it up).
    bool Attach(HWND hwnd);
    bool AttachDlgItem(HWND dialog, int id) { return Attach(::GetDlgItem(dialog, id)); }

    void SetTextColor(COLORREF color, bool redraw = true);
    COLORREF GetTextColor() const noexcept { return m_crText; }
    // Replaces the background brush too.
    void SetBkColor(COLORREF color, bool redraw = true);
    COLORREF GetBkColor() const noexcept { return m_crBack; }
    void SetTransparent(bool transparent, bool redraw = true);
    bool IsTransparent() const noexcept { return m_nBkMode == TRANSPARENT; }
    // Drawn centred instead of the text; null goes back to the text. The
    // icon stays the caller's.
    void SetIcon(HICON icon, bool redraw = true);
    HICON GetIcon() const noexcept { return m_hIcon; }
    void SetTextOffset(int x, int y, bool redraw = true);

    // The description of `font` with this label's height, weight (700 when
    // bold, else 400), italic and underline.
    void SetFont(HFONT font, bool redraw = true);
    // `font` as given; height, bold, italic and underline follow it.
    void SetFont(const LOGFONTW& font, bool redraw = true);
    void SetFontName(const std::wstring& name, bool redraw = true);
    void SetFontName(const std::wstring& name, COLORREF textColor, int pointSize, bool redraw = true);
    void SetFontSize(int points, bool redraw = true);
    void SetFontBold(bool bold, bool redraw = true);
    void SetFontItalic(bool italic, bool redraw = true);
    void SetFontUnderline(bool underline, bool redraw = true);

    HFONT GetFont() const noexcept { return m_font.get(); }
    const LOGFONTW& GetLogFont() const noexcept { return m_lf; }
    int GetFontHeight() const noexcept { return m_nFontHeight; }
    int GetFontSize() const { return PointsFromHeight(m_nFontHeight); }
    bool IsBold() const noexcept { return m_bBold; }
    bool IsItalic() const noexcept { return m_bItalic; }
    bool IsUnderline() const noexcept { return m_bUnderline; }

    // Conversions through the display's vertical resolution:
    // points = |height x 72 / ppi|, height = -(points x ppi / 72).
    static int PointsFromHeight(int height);
    static int HeightFromPoints(int points);

    // Paints the label into `dc` (also used for WM_PRINTCLIENT).
    void Paint(HDC dc) const;
    // Fills the client area with the background brush unless transparent.
    void EraseBackground(HDC dc) const;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // Rebuilds the label font from the description and the stored height,
    // weight, italic and underline.
    void RebuildFont();
    void Redraw(bool redraw);

    COLORREF m_crText;
    int m_nFontHeight = 8;
    bool m_bBold = false;
    bool m_bItalic = false;
    bool m_bUnderline = false;
    int m_nOffsetX = 0;
    int m_nOffsetY = 0;
    COLORREF m_crBack;
    int m_nBkMode = OPAQUE;
    UniqueBrush m_brBack;
    HICON m_hIcon = nullptr;
    LOGFONTW m_lf{};
    UniqueFont m_font;
};

}  // namespace vexa
