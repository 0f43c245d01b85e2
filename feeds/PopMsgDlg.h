// One notice: a small skinned top-most window that slides up at the bottom
// right of the work area with a feed item's title, picture and description,
// opens the item's link when clicked and slides away after its time.
#pragma once

#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "skin/LinkLabel.h"
#include "skin/SkinButton.h"
#include "skin/ToolTip.h"

#include <memory>
#include <string>
#include <vector>

namespace vexa {

class CNoticeShared;

// What a notice shows, as the feed has it (UTF-8 bytes).
struct NoticeItem {
    std::string channelTitle;
    std::string title;
    std::string link;
    std::string description;
    std::string author;
    std::string displaytime;  // decimal seconds; empty or 0 keeps 10 s
    std::string image;        // URL of the picture, may be empty
};

class CPopMsgDlg : public CDialog {
public:
    // Timers of the notice window and the close button's command id.
    static constexpr UINT_PTR kTimerHoverPause = 9;
    static constexpr UINT_PTR kTimerSlideIn = 10;
    static constexpr UINT_PTR kTimerSlideOut = 11;
    static constexpr UINT_PTR kTimerDisplay = 12;
    static constexpr int kCloseButtonId = 20;
    // The notice's size while it is up.
    static constexpr int kWidth = 242;
    static constexpr int kHeight = 160;

    CPopMsgDlg();
    // Destroys the window when it still exists (without telling the owner)
    // and lets the workers go: they find the notice gone and end by
    // themselves. Window thread of the notice only.
    ~CPopMsgDlg() override;

    // Builds the hidden notice window for `owner` (which gets
    // WM_POPMSG_CLOSED when the window is gone). `skin` is the notice skin
    // ("popmsgskin.bmp"), not owned and may be null; clickCountIp is the
    // click-count server ("" for none). Window thread of `owner` only.
    bool Build(HWND owner, const std::wstring& key, const std::string& clickCountIp,
               const std::wstring& programFolder, HBITMAP skin, const NoticeItem& item);

    // Starts the display: shows the window and lets it slide in. Window
    // thread only; a call from another thread is handed to the window's
    // thread with a bounded sent message.
    void Show();

    const std::wstring& Key() const { return m_strKey; }

    // What the notice holds and does, for diagnostics and tests.
    const std::wstring& FittedTitle() const noexcept { return m_strFittedTitle; }
    const std::wstring& FullTitle() const noexcept { return m_strFullTitle; }
    const std::wstring& Link() const noexcept { return m_strLink; }
    std::wstring ToolTipText() const { return m_toolTip.GetText(); }
    UINT DisplayTimeMs() const noexcept { return m_nDisplayTime; }
    int ShownHeight() const noexcept { return m_nShownHeight; }
    // The period a running timer (ids 9 to 12) was started with; 0 when
    // it is not running.
    UINT TimerPeriod(UINT_PTR id) const noexcept;
    bool HasPicture() const noexcept { return m_bPictureShown; }
    bool IsClicked() const noexcept { return !m_bNotClicked; }
    // The description lines the last paint drew, in order.
    const std::vector<std::wstring>& DescriptionLines() const noexcept { return m_drawnLines; }
    HWND TitleLabel() const noexcept { return m_titleLabel.GetHwnd(); }
    HWND CloseButton() const noexcept { return m_closeButton.GetHwnd(); }

    // Draws the whole notice into `dc` (WM_PAINT through a memory DC, and
    // WM_PRINTCLIENT).
    void Paint(HDC dc, const RECT& area);

protected:
    // The desktop work area the notice rises from (a test may place it).
    virtual bool QueryWorkArea(RECT& area) const;

    BOOL OnInitDialog() override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool PreTranslateMessage(MSG& msg) override;

private:
    void ComputeGeometry();
    void CutSkin(HBITMAP skin);
    void CreateCloseButton();
    void SetTexts(const NoticeItem& item);
    void FitTitle(const std::wstring& title);
    void CreateToolTip();
    void StartPictureWorker();
    void ShowOnWindowThread();

    void OnTimer(UINT_PTR id);
    void OnMouseMove(LPARAM lParam);
    void OnKillFocus();
    void OnClicked();
    void OnDestroy();
    void OnPictureReady();
    void HideForClick();
    void Close();

    void StartTimer(UINT_PTR id, UINT period);
    void StopTimer(UINT_PTR id);
    void MoveTo(int height);
    void KeepTopMost();

    void PaintSkin(HDC dc) const;
    void PaintPicture(HDC dc) const;
    void PaintDescription(HDC dc);
    void PaintTexts(HDC dc) const;

    std::wstring m_strKey;

    HWND m_hOwner = nullptr;
    std::string m_strClickCountIp;  // at most 19 characters
    std::wstring m_strProgramFolder;
    std::wstring m_strImageUrl;
    std::wstring m_strDescription;
    std::wstring m_strFittedTitle;
    std::wstring m_strLink;
    std::wstring m_strChannelTitle;
    std::wstring m_strAuthor;
    std::wstring m_strFullTitle;
    UINT m_nDisplayTime = 10000;

    int m_nX = 0;     // left edge
    int m_nBase = 0;  // the line the notice rises from
    int m_nShownHeight = 0;
    bool m_bHovered = false;
    bool m_bNotClicked = true;
    bool m_bPictureShown = false;
    RECT m_rcLabel{9, 35, 233, 53};

    UniqueFont m_titleFont;  // "Times New Roman", 11 points
    UniqueFont m_textFont;   // "Times New Roman", 9 points
    UniqueBitmap m_skin;     // the notice's copy of the whole skin
    UniqueBitmap m_body;     // the body picture cut from it
    COLORREF m_crGap = RGB(24, 32, 48);  // between the skin pieces
    UniqueBitmap m_picture;
    SIZE m_pictureSize{};

    CSkinButton m_closeButton;
    CLinkLabel m_titleLabel;
    CToolTip m_toolTip;

    UINT m_timerPeriods[4] = {};  // timers 9 to 12 while running
    std::vector<std::wstring> m_drawnLines;

    std::shared_ptr<CNoticeShared> m_shared;
    std::vector<UniqueHandle> m_workers;
};

}  // namespace vexa
