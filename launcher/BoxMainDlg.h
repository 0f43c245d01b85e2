// The launcher's box: a borderless skinned 351 x 281 window with a tray
// icon, three title-bar buttons, the content view, two floating panels and
// the hidden feed manager. Child windows and workers report to it through
// the messages in Messages.h.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include "feeds/RssDlg.h"
#include "framework/ComPtr.h"
#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "framework/WorkerThread.h"
#include "launcher/PanelSlider.h"
#include "launcher/Panels.h"
#include "service/TileListDlg.h"
#include "skin/SkinButton.h"

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Title-bar button texts for the system's ANSI code page.
const wchar_t* TitleButtonTooltip(UINT codePage, const wchar_t* name);

class CBoxMainDlg : public CDialog {
public:
    static constexpr int kWidth = 351;
    static constexpr int kHeight = 281;

    CBoxMainDlg();
    ~CBoxMainDlg() override;

    int m_bSetupMode = 0;
    int m_bTopMost = 0;

    CTopPanelDlg& TopPanel() { return m_topPanel; }
    CBottomPanelDlg& BottomPanel() { return m_bottomPanel; }
    CTileListDlg& TileList() { return m_contentView.TileList(); }
    CContentViewDlg& ContentView() { return m_contentView; }
    CRssDlg& FeedManager() { return m_rssDlg; }
    // How long after the box has opened in normal mode the feed reader
    // starts; set before the window is created.
    void SetFeedStartDelay(UINT ms) { m_feedStartDelayMs = ms; }
    const NOTIFYICONDATAW& TrayIcon() const { return m_nid; }
    HWND TitleButton(int id) const { return GetItem(id); }
    // Whether the top (or bottom) panel is on its way in or out.
    bool IsPanelSliding(bool top) const { return (top ? m_topSlider : m_bottomSlider).IsRunning(); }

    // Hooks the tests use to see shell calls without a real task bar.
    using TrayCall = BOOL(WINAPI*)(DWORD, PNOTIFYICONDATAW);
    void SetTrayFunction(TrayCall call) { m_trayCall = call; }

    void CreateDesktopShortcut();
    void CreateProgramsShortcut();

    void HideToTray();
    void ShowFromTray();
    void ToggleTopMost();
    // The tray menu text of the show/hide item for the current visibility.
    const wchar_t* ShowHideText() const;
    // The tray menu as it is shown now (its first pop-up is the menu).
    UniqueMenu BuildTrayMenu() const;

protected:
    BOOL OnInitDialog() override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool PreTranslateMessage(MSG& msg) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void FinishStart();
    void CreateTitleButtons();
    void FinishTitleButtons();
    void Paint(HDC dc);
    void OnTimer(UINT_PTR id);
    void OnTrayIcon(WPARAM id, LPARAM mouse);
    void OnTrayMenu();
    void OnSetupStep();
    void OnProgress(int percent);
    void OnShowPanels(LPARAM lParam);
    void PlaceCompanions();
    void PlaceProgressWindow();
    void StartAnimation(int which);
    void BroadcastSettingsChange();
    void OnDestroy();

    // First so it is released last, after every window and worker that
    // may use OLE; started with the rest of the start-up.
    OleInit m_ole;
    CRssDlg m_rssDlg;
    UINT m_feedStartDelayMs = 120000;
    CBottomPanelDlg m_bottomPanel;
    CTopPanelDlg m_topPanel;
    CContentViewDlg m_contentView;
    UniqueBitmap m_bmpMain;
    NOTIFYICONDATAW m_nid{};
    UniqueIcon m_hIcon;
    UniqueIcon m_hSmallIcon;
    std::vector<std::unique_ptr<CSkinButton>> m_titleButtons;
    // The top and the bottom panel's slides, run by timers of this window.
    CPanelSlider m_topSlider;
    CPanelSlider m_bottomSlider;
    // Tells the other windows that settings changed, off this thread: a
    // broadcast waits for every top-level window in turn.
    CWorkerThread m_broadcast;
    bool m_bSetupStepRunning = false;
    bool m_bSkinLoaded = false;
    bool m_bStartFinished = false;
    UINT m_uTaskbarCreated = 0;
    TrayCall m_trayCall = ::Shell_NotifyIconW;
};

}  // namespace vexa
