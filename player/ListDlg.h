// The channel list: a borderless child dialog on the channel panel with one
// picture row per channel, a skinned vertical scroll bar (attached by the
// panel) and the periodic availability check through the player control.
// Its update thread brings the local channel package up to date and asks
// for the rows to be rebuilt.
#pragma once

#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "framework/WorkerThread.h"
#include "player/ChannelBar.h"
#include "player/ChannelXml.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexa {

class CChannelUpdate;

// Update thread -> list: rebuild every row from the channel list.
constexpr UINT WM_CHANNEL_REBUILD = WM_USER + 28;
// List -> channel panel: show the programme list at the list's URL.
constexpr UINT WM_PANEL_SHOWLIST = WM_USER + 168;
// List -> channel panel: wParam 1 opens the chat room at the list's URL,
// 0 closes it.
constexpr UINT WM_PANEL_CHAT = WM_USER + 30;

// What the list asks the player control about a channel.
class IChannelStates {
public:
    virtual ~IChannelStates() = default;
    // Non-empty: the channel can be played.
    virtual std::wstring ChannelState(const std::wstring& playId) = 0;
    virtual long ChannelNumber(const std::wstring& playId) = 0;
};

class CListDlg : public CDialog {
public:
    static constexpr UINT kTemplateId = 134;
    static constexpr UINT_PTR kTimerAvailability = 121;
    static constexpr UINT kAvailabilityMs = 6000;
    static constexpr int kRowHeight = CChannelBar::kHeight;
    // A failed picture download asks the user at most this often per start.
    static constexpr int kMaxPictureQuestions = 3;

    CListDlg();
    ~CListDlg() override;

    // Where the list's requests go: the channel panel (WM_USER+168 and
    // WM_USER+30) and the player window (WM_USER+26).
    void SetPanelWindow(HWND panel) noexcept { m_hPanel = panel; }
    void SetPlayerWindow(HWND player) noexcept { m_hPlayer = player; }
    void SetBackgroundColor(COLORREF color);
    // The content server ("host[:port]"); the built-in one unless set
    // before the window is created.
    void SetServer(const std::string& host) { m_strServer = host; }
    // The program folder ("data\" and the skin package are found there);
    // the running program's unless set before the window is created.
    void SetProgramFolder(const std::wstring& folder) { m_strFolder = folder; }
    // Starts the availability check (one run now, then every 6 s) against
    // `states`, which must outlive the list or be cleared by a later call.
    void StartAvailabilityCheck(IChannelStates* states);
    // One run of the availability check.
    void CheckAvailability();

    const std::wstring& PlayId() const noexcept { return m_strPlayId; }
    const std::wstring& ListUrl() const noexcept { return m_strListUrl; }
    const std::wstring& ChatRoomUrl() const noexcept { return m_strChatRoomUrl; }
    // The channel file's default chat room, as the rows show their URLs.
    std::wstring DefaultChatRoomUrl() const;

    // For tests and diagnostics.
    size_t RowCount() const noexcept { return m_rows.size(); }
    CChannelBar* RowAt(size_t index) const;
    SCROLLINFO ScrollState() const;
    bool IsUpdateRunning() const { return m_update.IsRunning(); }
    // The update thread's exit code once it has ended: 0 when it ended by
    // itself, 1 when it had to be terminated.
    DWORD UpdateExitCode() const { return m_update.ExitCode(); }
    int PictureQuestionsAsked() const noexcept { return m_nPictureQuestions; }

protected:
    BOOL OnInitDialog() override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnOK() override {}
    void OnCancel() override {}

private:
    void RebuildRows();
    bool LoadLocalChannels();
    void OnRowAction(WPARAM action, int controlId);
    void OnRowChat(bool on, int controlId);
    void OnSize(int height);
    void OnVScroll(int code);
    void ScrollTo(int position);
    void Paint(HDC dc);
    void StartUpdate();
    DWORD RunUpdate(CWorkerThread& self);
    void FetchMissingPictures(CWorkerThread& self);
    bool AskPictureRetry();
    void ReloadPictures();
    void OnDestroy();
    CChannelBar* RowById(int controlId) const;

    std::wstring m_strFolder;
    std::string m_strServer;
    CChannelXml m_xml;
    std::mutex m_channelsLock;  // m_xml, between the update thread and the rows
    std::vector<std::unique_ptr<CChannelBar>> m_rows;
    COLORREF m_background = RGB(0, 0, 0);
    UniqueBrush m_backgroundBrush;
    UniqueBitmap m_bmpBar;
    UniqueBitmap m_bmpSkin;
    UniqueBitmap m_bmpRow;
    UniqueBitmap m_bmpRowHot;
    UniqueBitmap m_bmpPlaying;
    int m_nScrollPos = 0;
    int m_nPage = 0;
    std::wstring m_strPlayId;
    std::wstring m_strListUrl;
    std::wstring m_strChatRoomUrl;
    HWND m_hPanel = nullptr;
    HWND m_hPlayer = nullptr;
    IChannelStates* m_pStates = nullptr;

    struct ErrorQueue;
    std::unique_ptr<ErrorQueue> m_errors;
    std::unique_ptr<CChannelUpdate> m_updater;
    CWorkerThread m_update;
    bool m_bClosing = false;
    int m_nPictureQuestions = 0;
};

}  // namespace vexa
