// The channel panel: a pop-up hanging under the player window with four tabs
// that switch its web view between hot news, the selected channel's
// programme list, a chat room and the match schedule; the channel list on
// its right; and a button that slides it open and shut.
#pragma once

#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "player/HtmlCtrl.h"
#include "player/ListDlg.h"
#include "skin/SkinButton.h"
#include "skin/SkinScrollFrame.h"

#include <array>
#include <memory>
#include <string>

namespace vexa {

// Player window -> panel: open it when closed, close it when open.
constexpr UINT WM_PANEL_TOGGLE = WM_USER + 117;

class CChannelPanel : public CDialog {
public:
    static constexpr UINT kTemplateId = 129;
    static constexpr int kWidth = 506;
    static constexpr int kHeight = 180;
    // The closed panel shows its last rows: the rail with the open button.
    static constexpr int kRailHeight = 11;
    static constexpr int kTravel = kHeight - kRailHeight;
    static constexpr UINT_PTR kTimerLayout = 2;
    static constexpr UINT_PTR kTimerSlide = 3;
    static constexpr UINT kSlideFrameMs = 30;
    // The player window's timer that re-places the panel.
    static constexpr UINT_PTR kPlayerTimerPlace = 2;

    CChannelPanel();
    ~CChannelPanel() override;

    // Creates the panel as a pop-up owned by `player` (hidden; the player
    // window places, clips and shows it).
    bool Create(HWND player);

    // The content server and the program folder, for the pages and the
    // list; the built-in ones unless set before Create.
    void SetServer(const std::string& host) { m_strServer = host; }
    void SetProgramFolder(const std::wstring& folder) { m_strFolder = folder; }

    // Set by the player window when the control reports the name list; the
    // open/close button does nothing before.
    void SetNameListReceived() noexcept { m_bNameListReceived = true; }
    bool IsNameListReceived() const noexcept { return m_bNameListReceived; }
    bool IsOpen() const noexcept { return m_bOpen; }
    bool IsSliding() const noexcept { return m_nSlideFrames > 0; }
    // Opens or closes the panel (ignored before the name list, and while a
    // slide runs).
    void Toggle();

    CListDlg& List() noexcept { return m_list; }
    CHtmlCtrl& Html() noexcept { return m_html; }
    CSkinButton& Button(int id);
    int SelectedTab() const noexcept { return m_nSelectedTab; }
    const std::wstring& ProgramListUrl() const noexcept { return m_strListUrl; }
    const std::wstring& ChatUrl() const noexcept { return m_strChatUrl; }
    // The URL the view was last told to show.
    const std::wstring& ShownUrl() const noexcept { return m_strShownUrl; }
    // The full URL of a path on the content server.
    std::wstring ServerUrl(const wchar_t* path) const;

    // Clips the panel to rows top..kHeight of itself.
    void ClipToRows(int top);
    // Draws the panel's ground, lines and rails at its full size.
    void PaintPanel(HDC dc);

protected:
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG& msg) override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void SetUpButtons();
    void SetToggleLook();
    void LayOut();
    void SelectTab(int id);
    void Navigate(const std::wstring& url);
    void OnCommand(int id);
    void StartSlide();
    void OnSlideFrame();
    void EndSlide();
    void OnDestroy();

    std::string m_strServer;
    std::wstring m_strFolder;
    HWND m_hPlayer = nullptr;
    UniqueBitmap m_bmpSkin;
    UniqueBitmap m_bmpScroll;
    COLORREF m_ground = RGB(0, 0, 0);
    COLORREF m_line = RGB(0, 0, 0);
    std::array<CSkinButton, 6> m_buttons;  // 1003..1006, 1007, 1001
    CHtmlCtrl m_html;
    CListDlg m_list;
    std::unique_ptr<CSkinScrollFrame> m_scroll;

    std::wstring m_strListUrl;
    std::wstring m_strChatUrl;
    std::wstring m_strShownUrl;
    int m_nSelectedTab = 0;
    bool m_bOpen = false;
    bool m_bNameListReceived = false;

    // The running slide: frames in all (0 when none), the next frame, its
    // direction and the panel's top when it began.
    int m_nSlideFrames = 0;
    int m_nSlideFrame = 0;
    bool m_bSlideOpening = false;
    int m_nSlideStartTop = 0;
};

}  // namespace vexa
