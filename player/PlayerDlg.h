// The player window: borderless and skinned, hosting the player control and
// the Flash control in the same place, with its playback buttons, volume
// slider, buffer indicator and border grips; normal, mini and maximised
// layouts, full screen through the control, and the control's events.
#pragma once

#include "framework/AxHost.h"
#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "player/ChannelPanel.h"
#include "player/PlayerRules.h"
#include "player/PlayerWidgets.h"
#include "skin/SkinButton.h"

#include <array>
#include <string>

namespace vexa {

// Window -> channel panel: open or close it.
constexpr UINT WM_PLAYER_TOGGLEPANEL = WM_PANEL_TOGGLE;
// Channel list -> window: play the list's current play id.
constexpr UINT WM_PLAYER_PLAYLIST = WM_USER + 26;

// The system's power and screen-saver time-outs, switched off for this
// session while the player runs and written back when it goes. Nothing is
// written to the user's profile.
class CPowerSettings {
public:
    CPowerSettings() = default;
    ~CPowerSettings() { Restore(); }
    CPowerSettings(const CPowerSettings&) = delete;
    CPowerSettings& operator=(const CPowerSettings&) = delete;
    void SwitchOff();
    void Restore();
    bool IsSwitchedOff() const noexcept { return m_bSaved; }

private:
    std::array<UINT, 3> m_saved{};
    bool m_bSaved = false;
};

// The player control's wrapper: its calls by dispatch id.
class CZepPlayer : public CAxHost, public IChannelStates {
public:
    std::wstring ChannelState(const std::wstring& playId) override;  // 25
    long ChannelNumber(const std::wstring& playId) override;         // 26
    bool Play(const std::wstring& playId);  // 12
    void Stop();                             // 13
    void SetVolume(long volume);             // 14
    void SetMute(bool mute);                 // 15
    short VideoHeight();                     // 17
    short VideoWidth();                      // 18
    void SetFullScreen(bool on);             // 19
    bool IsFullScreen();                     // 20
    void PrepareToPlay();                    // 27
    short BufferProgress();                  // property 7
};

// The Flash control's wrapper.
class CShockwaveFlash : public CAxHost {
public:
    void LoadMovie(long layer, const std::wstring& url);  // 142
};

class CPlayerDlg : public CDialog {
public:
    CPlayerDlg();
    ~CPlayerDlg() override;

    // The process exit code once the window has closed (0).
    int ExitCode() const noexcept { return 0; }

    // For tests and diagnostics.
    CZepPlayer& Player() { return m_player; }
    CShockwaveFlash& Flash() { return m_flash; }
    bool IsMute() const noexcept { return m_bMute; }
    bool IsMini() const noexcept { return m_bMini; }
    bool IsMaximized() const noexcept { return m_bMaximized; }
    bool IsTopmost() const noexcept { return m_bTopmost; }
    const std::wstring& PlayId() const noexcept { return m_strPlayId; }
    void SetPlayId(const std::wstring& id) { m_strPlayId = id; }
    int AvailabilityChecks() const noexcept { return m_nAvailabilityChecks; }
    CChannelPanel& Panel() { return m_panel; }
    bool HasPanel() const { return m_panel.IsWindow(); }
    // The content server the panel's list and pages come from; the built-in
    // one unless set before the window is created.
    void SetContentServer(const std::string& host) { m_strServer = host; }
    // The folder the panel keeps its "data\" in and reads "default.zss"
    // from; the program's own unless set before the window is created.
    void SetProgramFolder(const std::wstring& folder) { m_strFolder = folder; }
    // Where the panel stands for the window's current place and the panel's
    // state (screen coordinates of its whole window).
    RECT PanelPlace() const;
    CBufferIndicator& Buffer() { return m_buffer; }
    CVolumeSlider& Volume() { return m_volume; }
    CBorderButton& GripAt(int index) { return m_grips[static_cast<size_t>(index)]; }
    CSkinButton& Button(int id);
    const CPowerSettings& PowerSettings() const { return m_power; }
    // The title the frame shows at the current width.
    std::wstring TitleText() const;

    // The command line the play id is taken from at start (the process's
    // own unless set before the window is created).
    void SetCommandLine(const std::wstring& commandLine) { m_strCommandLine = commandLine; }
    // A status message of the player control, as its event brings it.
    void HandleControlEvent(const std::wstring& message) { OnControlEvent(message); }

    // Draws the frame (skin slices and title) for a window of the given size.
    void PaintFrame(HDC dc, int width, int height);

protected:
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG& msg) override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void OnOK() override;
    void OnCancel() override {}

private:
    void CreateButtons();
    void SetButtonLook(int id, POINT normal, POINT hover, POINT pressed, const wchar_t* tip);
    void LayOut();
    void OnCommand(int id);
    void OnTimer(UINT_PTR id);
    void OnControlEvent(const std::wstring& message);
    void OnGripSize(const RECT& rect);
    void CreatePanel();
    void PlacePanel();
    void ShowPanel(bool show);
    void TogglePanel();
    void Play();
    void StopPlaying();
    void ToggleMute();
    void ToggleTopmost();
    void ToggleMaximize();
    void ToggleMini();
    void FitToVideo();
    void SetGripsEnabled(bool enabled);
    void ShowAbout();
    void Close();
    void OnDestroy();

    CZepPlayer m_player;
    CShockwaveFlash m_flash;
    UniqueBitmap m_bmpSkin;
    UniqueIcon m_icon;
    UniqueFont m_titleFont;
    std::array<CSkinButton, 9> m_buttons;
    CVolumeSlider m_volume;
    CBufferIndicator m_buffer;
    std::array<CBorderButton, 8> m_grips;
    CPowerSettings m_power;
    CChannelPanel m_panel;

    std::wstring m_strCommandLine;
    std::string m_strServer;
    std::wstring m_strFolder;
    std::wstring m_strLogoPath;
    std::wstring m_strPlayId;
    bool m_bMute = false;
    bool m_bMini = false;
    bool m_bMaximized = false;
    bool m_bTopmost = false;
    bool m_bNameListReceived = false;
    bool m_bLoginSeen = false;
    bool m_bSizeWasUnknown = false;
    bool m_bPressOnVideo = false;
    bool m_bClickPending = false;
    int m_nLastBuffer = 0;
    int m_nAvailabilityChecks = 0;
    RECT m_normalRect{};
    RECT m_restoreRect{};
    SIZE m_miniSize{kPlayerMiniWidth, kPlayerMiniHeight};
};

}  // namespace vexa
