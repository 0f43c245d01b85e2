// Skinned scroll bars for an existing window. The window (the target) is
// wrapped in a frame of its own size: the target sits in a clip window that
// hides its system scroll bars, and skinned bars take their place. The bars'
// actions go to the target as ordinary scroll messages, and the bars follow
// the target's scroll state, so the target keeps its own scrolling logic.
//
// Attaching, e.g. in a dialog's OnInitDialog:
//     LoadSkinImage({L"scrollbar.bmp", &m_scrollSkin, nullptr});
//     m_scrollFrame = AttachSkinScroll(GetItem(IDC_LIST), m_scrollSkin.get());
#pragma once

#include "framework/Handles.h"
#include "framework/Window.h"
#include "skin/SkinScrollCtrl.h"

#include <memory>

namespace vexa {

// Window ids inside the frame, and its own messages and timers.
constexpr int kSkinScrollHorzId = 100;
constexpr int kSkinScrollVertId = 101;
constexpr int kSkinScrollLimitId = 200;
// wParam: a vertical bar is present; lParam: it is on the left.
constexpr UINT kSkinScrollLayoutMessage = WM_USER + 100;
constexpr UINT_PTR kSkinScrollSyncTimer = 100;
constexpr UINT kSkinScrollSyncMs = 500;

constexpr wchar_t kSkinScrollFrameText[] = L"ZepsSkinScrollBar";
constexpr wchar_t kSkinScrollLimitText[] = L"LIMIT";

// Where the corner piece is drawn (both bars shown).
enum SkinScrollCorner : int { kScrollCornerNone = 0, kScrollCornerBottomLeft = 1, kScrollCornerBottomRight = 2 };

// The clip window holding the target. The target's notifications
// (WM_COMMAND, WM_NOTIFY, colours, owner drawing) reach this window as its
// new parent; they are passed on to the frame's parent, the target's
// original parent, which expects them.
class CSkinScrollLimit : public CWindow {
public:
    bool Create(HWND frame, const RECT& rect);

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
};

class CSkinScrollFrame : public CWindow {
public:
    CSkinScrollFrame() = default;
    // Gives a living target back to the frame's parent at the frame's place
    // (with the border styles it had), then destroys the frame window.
    ~CSkinScrollFrame() override;

    // Wraps `target` (a child window). `skin` is copied, so the caller may
    // free its bitmap afterwards. False when the target is not a child
    // window, the picture is too small to hold 9 x 3 cells, or a window
    // could not be created.
    bool Attach(HWND target, HBITMAP skin);
    // Gives the target back now (see the destructor); the frame stays.
    void ReleaseTarget();

    // The wrapped window; null once it was destroyed or given back.
    HWND GetTarget() const noexcept { return m_hTarget; }
    HWND GetLimit() const noexcept { return m_limit.GetHwnd(); }
    CSkinScrollCtrl& GetBar(bool vertical) noexcept { return vertical ? m_vert : m_horz; }
    int GetCellSize() const noexcept { return m_nCell; }
    int GetCornerMode() const noexcept { return m_nCorner; }
    bool IsForwarding() const noexcept { return m_bForwarding; }

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    // The target's replacement procedure (a subclass whose reference data
    // is the frame): the previous procedure always runs first.
    static LRESULT CALLBACK TargetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR refData) noexcept;
    void OnTargetMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void OnTargetCalcSize(RECT& client);
    void OnTargetDestroyed();

    // Places the bars for the target's current scroll-bar styles and asks
    // for the clip window's layout.
    void PlaceBars(bool vertical, bool horizontal, bool left);
    void PostLayout(bool vertical, bool left);
    void OnLayout(bool vertical, bool left);
    void OnScroll(UINT msg, WPARAM wParam, HWND bar);
    void OnSyncTimer();
    void OnSize(int width, int height);
    void PaintCorner(HDC dc) const;
    // Copies the target's scroll state of `which` (SB_VERT / SB_HORZ) into
    // the matching bar; `onlyWhenChanged` skips an unchanged state.
    void CopyTargetInfo(int which, bool onlyWhenChanged);
    bool TargetHas(DWORD style) const noexcept;

    UniqueBitmap m_skin;
    int m_nCell = 0;
    int m_nRowHeight = 0;
    HWND m_hTarget = nullptr;
    CSkinScrollLimit m_limit;
    CSkinScrollCtrl m_horz;
    CSkinScrollCtrl m_vert;
    bool m_bForwarding = false;
    bool m_bLayoutBusy = false;
    bool m_bLayoutPosted = false;
    int m_nCorner = kScrollCornerNone;
    // Border styles taken from the target, given back by ReleaseTarget.
    LONG_PTR m_removedStyle = 0;
    LONG_PTR m_removedExStyle = 0;
};

// Wraps `target` in a new frame with skinned scroll bars drawn from `skin`
// (copied; see CSkinScrollFrame::Attach). The caller owns the frame and
// keeps it for the life of the target; null on failure.
std::unique_ptr<CSkinScrollFrame> AttachSkinScroll(HWND target, HBITMAP skin);

}  // namespace vexa
