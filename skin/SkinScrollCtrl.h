// One skinned scroll bar: a vertical or horizontal bar drawn from the cells
// of a skin picture, keeping its own scroll state and reporting the user's
// actions to its parent as WM_VSCROLL / WM_HSCROLL, like a scroll bar control.
// CSkinScrollFrame (SkinScrollFrame.h) puts two of them around a window.
#pragma once

#include "framework/Handles.h"
#include "framework/Window.h"

namespace vexa {

// The scroll state of a bar. `nTrackPos` is the thumb position while the
// thumb is being dragged, -1 otherwise.
struct SkinScrollState {
    int nMin = 0;
    int nMax = 0;
    int nPage = 0;
    int nPos = 0;
    int nTrackPos = -1;
};

// Where the thumb lies inside the track (both measured from the end of the
// first arrow) and how long the track is.
struct SkinScrollThumb {
    int nTrack = 0;
    int nOffset = 0;
    int nLength = 0;
};

// Hit-test parts; the numbers are the scroll codes each part sends.
enum SkinScrollPart : int {
    kScrollPartNone = -1,
    kScrollPartLineUp = SB_LINEUP,      // up or left arrow
    kScrollPartLineDown = SB_LINEDOWN,  // down or right arrow
    kScrollPartPageUp = SB_PAGEUP,      // track before the thumb
    kScrollPartPageDown = SB_PAGEDOWN,  // track after the thumb
    kScrollPartThumb = SB_THUMBTRACK,
};

// Columns of the skin picture (the horizontal bar adds 4) and its rows.
enum SkinScrollCell : int {
    kScrollCellLineUp = 0,
    kScrollCellLineDown = 1,
    kScrollCellThumb = 2,
    kScrollCellTrack = 3,
    kScrollCellHorizontal = 4,
    kScrollCellCorner = 8,
    kScrollCellColumns = 9,
};
enum SkinScrollRow : int { kScrollRowNormal = 0, kScrollRowHover = 1, kScrollRowPressed = 2, kScrollRowCount = 3 };

// Thumbs are never shorter than this; a track shorter than it has none.
constexpr int kScrollMinThumb = 6;
// The repeat timer of a held arrow or page area.
constexpr UINT_PTR kScrollRepeatTimer = 100;
constexpr UINT kScrollRepeatMs = 100;

// Copies the cell (`column`, `row`) of `skin` into `dest` of `dc` by tiling
// repeated copies, never stretching. Cells are `cell` wide and `rowHeight`
// tall. `source` (optional) narrows the copied part of the cell.
void TileSkinCell(HDC dc, HDC skinDC, int cell, int rowHeight, int column, int row, const RECT& dest,
                  const RECT* source = nullptr);

class CSkinScrollCtrl : public CWindow {
public:
    CSkinScrollCtrl() = default;
    ~CSkinScrollCtrl() override;

    // Creates the bar as a child of `parent` (hidden unless `visible`).
    bool Create(HWND parent, int id, bool vertical, const RECT& rect, bool visible);

    // The picture to draw from (9 cells across, 3 rows down). The bar does
    // not own it: the caller keeps it alive while the bar exists. The cell
    // size is its width / 9 and the row height its height / 3.
    void SetSkin(HBITMAP skin);
    int GetCellSize() const noexcept { return m_nCell; }
    int GetRowHeight() const noexcept { return m_nRowHeight; }
    bool IsVertical() const noexcept { return m_bVertical; }

    // The scroll state as SBM_SETSCROLLINFO / SBM_GETSCROLLINFO see it.
    void SetScrollInfo(const SCROLLINFO& info, bool redraw);
    SCROLLINFO GetScrollInfo() const noexcept;
    const SkinScrollState& GetState() const noexcept { return m_state; }

    // The part that is held down (kScrollPartNone when none), whether the
    // pointer is still on it, whether the thumb is being dragged and the
    // part under the pointer.
    int GetPressedPart() const noexcept { return m_nPressedPart; }
    bool IsPressedInside() const noexcept { return m_bPressed; }
    bool IsDragging() const noexcept { return m_bDragging; }
    int GetHoverPart() const noexcept { return m_nHoverPart; }

    // The thumb of a bar `length` pixels long with arrows `cell` long. The
    // dragged position counts when `dragging`.
    static SkinScrollThumb ThumbOf(int length, int cell, const SkinScrollState& state, bool dragging) noexcept;
    // The part at `p` pixels along a bar of that shape.
    static int HitTest(int p, int length, int cell, const SkinScrollState& state, bool dragging) noexcept;
    // The part under a point of the client area (none outside it).
    int PartFromPoint(POINT client) const noexcept;
    // The position a thumb drag `delta` pixels long from `startPos` reaches,
    // kept within [minimum, maximum - page + 1].
    static int DragPosition(int length, int cell, const SkinScrollState& state, int startPos, int delta) noexcept;

    // Draws the whole bar into `dc` in client coordinates.
    void Paint(HDC dc) const;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnLButtonDown(POINT pt);
    void OnMouseMove(POINT pt);
    void OnLButtonUp();
    void OnTimer(UINT_PTR id);
    void OnMouseLeave();
    void OnCaptureChanged(HWND gaining);
    // Ends a press or drag: stops the timer, reports the end of a drag and
    // clears the state. The capture is released by the caller.
    void FinishTracking();

    int Length() const noexcept;
    int AlongAxis(POINT pt) const noexcept { return m_bVertical ? pt.y : pt.x; }
    // The row a part is drawn in for the current state.
    int RowOf(int part) const noexcept;
    void SendScroll(int code, int pos = 0);
    void Redraw();

    bool m_bVertical = true;
    HBITMAP m_hSkin = nullptr;
    int m_nCell = 0;
    int m_nRowHeight = 0;
    SkinScrollState m_state;

    int m_nHoverPart = kScrollPartNone;
    int m_nPressedPart = kScrollPartNone;
    bool m_bPressed = false;  // the held part is under the pointer (repeating)
    bool m_bDragging = false;
    int m_nDragStartPoint = 0;
    int m_nDragStartPos = 0;
    bool m_bTrackingLeave = false;
    POINT m_ptLast{-1, -1};  // the last pointer position reported to us
};

}  // namespace vexa
