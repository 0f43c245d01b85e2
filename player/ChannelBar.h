// One row of the channel list: a 99 x 43 child window with the channel's
// picture and name, a play button and a chat button, a playing mark and a
// tooltip with the name. A single click selects the row after 200 ms (a
// double click plays instead); the row tells the list through WM_USER+22
// and WM_USER+24.
#pragma once

#include "framework/Handles.h"
#include "framework/Window.h"
#include "skin/PointerGestures.h"
#include "skin/SkinButton.h"
#include "skin/ToolTip.h"

#include <string>

namespace vexa {

// Row -> list: wParam 0 the row was selected, 1 it asks to play; lParam the
// row's control id.
constexpr UINT WM_CHANNEL_ROWACTION = WM_USER + 22;
// Row -> list: the chat toggle; wParam the new state, lParam the control id.
constexpr UINT WM_CHANNEL_ROWCHAT = WM_USER + 24;

// The pieces of "channelbar.bmp" a row is drawn with.
struct ChannelBarLooks {
    HBITMAP row = nullptr;       // normal background
    HBITMAP rowHot = nullptr;    // hovered or selected background
    HBITMAP playing = nullptr;   // the playing mark
    HBITMAP source = nullptr;    // the whole picture, for the buttons' states
};

class CChannelBar : public CWindow {
public:
    static constexpr int kWidth = 99;
    static constexpr int kHeight = 43;
    static constexpr int kFirstId = 10;
    static constexpr int kPlayButtonId = 50;
    static constexpr int kChatButtonId = 51;
    static constexpr UINT_PTR kTimerClick = 109;
    static constexpr UINT_PTR kTimerHover = 111;

    CChannelBar() = default;
    ~CChannelBar() override;

    // Creates the row as a hidden child of `list` with control id 10 +
    // index, its two buttons (play hidden, chat shown) and their looks.
    bool Create(HWND list, int index, const ChannelBarLooks& looks);

    void SetProgramFolder(const std::wstring& folder) { m_strFolder = folder; }
    // Stores the picture URL and loads the cached picture from "data\" when
    // it is there; a missing one is fetched elsewhere (never on this
    // thread), which then asks for ReloadPicture().
    void SetImageUrl(const std::wstring& url);
    void ReloadPicture();
    void SetId(const std::wstring& id) { m_strId = id; }
    void SetPlayId(const std::wstring& playId) { m_strPlayId = playId; }
    void SetName(const std::wstring& name) { m_strName = name; }
    void SetListUrl(const std::wstring& url) { m_strListUrl = url; }
    // Hides the chat button when the URL is empty.
    void SetChatRoomUrl(const std::wstring& url);
    void SetNumber(long number) { m_nNumber = number; }
    // The tooltip with the channel name: active, 300 pixels wide at most,
    // black on white, no margins.
    void CreateToolTip();

    // The cached picture's path; empty when the URL names no safe file.
    bool NeedsPicture() const;
    bool HasPicture() const noexcept { return static_cast<bool>(m_picture); }
    SIZE PictureSize() const noexcept { return m_pictureSize; }
    const std::wstring& Id() const noexcept { return m_strId; }
    const std::wstring& PlayId() const noexcept { return m_strPlayId; }
    const std::wstring& Name() const noexcept { return m_strName; }
    const std::wstring& ListUrl() const noexcept { return m_strListUrl; }
    const std::wstring& ChatRoomUrl() const noexcept { return m_strChatRoomUrl; }
    long Number() const noexcept { return m_nNumber; }
    const CToolTip& ToolTip() const noexcept { return m_toolTip; }

    bool IsAvailable() const noexcept { return m_bAvailable; }
    bool IsPlaying() const noexcept { return m_bPlaying; }
    bool IsSelected() const noexcept { return m_bSelected; }
    bool IsHovered() const noexcept { return m_pointer.IsHovered(); }
    bool IsChatOn() const noexcept { return m_bChatOn; }
    void SetAvailable(bool available) { m_bAvailable = available; }
    void SetPlaying(bool playing) { m_bPlaying = playing; }
    void SetSelected(bool selected) { m_bSelected = selected; }
    void SetChatOn(bool on) { m_bChatOn = on; }

    CSkinButton& PlayButton() noexcept { return m_play; }
    CSkinButton& ChatButton() noexcept { return m_chat; }
    void ShowPlayButton(bool show);
    void Repaint();

    // Draws the row as it looks now into `dc` at (0, 0).
    void Paint(HDC dc) const;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnLeftButtonDown(WPARAM flags);
    void OnDoubleClick();
    void OnTimer(UINT_PTR id);
    void AskToPlay();
    void ToggleChat();
    int ControlId() const;

    ChannelBarLooks m_looks;
    CSkinButton m_play;
    CSkinButton m_chat;
    CToolTip m_toolTip;
    UniqueFont m_font;
    UniqueBitmap m_picture;
    SIZE m_pictureSize{};

    std::wstring m_strFolder;
    std::wstring m_strId;
    std::wstring m_strListUrl;
    std::wstring m_strPlayId;
    std::wstring m_strName;
    std::wstring m_strChatRoomUrl;
    std::wstring m_strPictureFile;
    long m_nNumber = 0;

    bool m_bAvailable = true;
    bool m_bPlaying = false;
    bool m_bSelected = false;
    bool m_bChatOn = false;
    CHoverTracker m_pointer{kTimerHover};
    CClickTimer m_click{kTimerClick};
};

}  // namespace vexa
