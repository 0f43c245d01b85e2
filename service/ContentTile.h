// One content tile: an 80 x 80 frame from the skin with the item's picture
// and caption. A single click runs the tile's launch action after 200 ms (a
// double click runs nothing); hovering shows the picture larger and the
// item's description as a tooltip.
#pragma once

#include "framework/Handles.h"
#include "framework/Window.h"
#include "service/LaunchRunner.h"
#include "skin/PointerGestures.h"
#include "skin/ToolTip.h"

#include <atomic>
#include <memory>
#include <string>

namespace vexa {

class CContentTile : public CWindow {
public:
    static constexpr UINT_PTR kTimerClick = 109;
    static constexpr UINT_PTR kTimerHover = 111;
    // A press that carries this marker is the confirmed click posted by the
    // tile itself after the double-click window.
    static constexpr WPARAM kConfirmedClick = CClickTimer::kConfirmedClick;

    CContentTile();
    ~CContentTile() override;

    // Creates the tile as a hidden child with control id 10 + index.
    bool Create(HWND parent, int index, int width, int height);
    void SetFrames(UniqueBitmap normal, UniqueBitmap hover);
    void SetProgramFolder(const std::wstring& folder) { m_strProgramFolder = folder; }
    // Copied only when it names a server ("no" or empty switch counting off).
    void SetClickCountAddress(const std::string& address);
    // Loads the picture from "data\" when it is there. A missing picture is
    // fetched by the content thread (never here: this is the window thread),
    // which then asks the tile to ReloadPicture().
    void SetImageUrl(const std::string& imageUrl);
    // The picture's file below "data\"; empty when the URL names no usable file.
    const std::wstring& PictureFile() const { return m_strPictureFile; }
    bool NeedsPicture() const { return !m_picture && !m_strPictureFile.empty(); }
    void ReloadPicture();
    void SetTexts(const std::wstring& name, const std::wstring& id, const std::wstring& url,
                  const std::wstring& description);
    // What a confirmed click runs, and the runner it runs on (owned by the
    // tile list, so a launch outlives a rebuild of the tiles).
    void SetLaunchAction(LaunchAction action, CLaunchRunner* runner) {
        m_launch = std::move(action);
        m_pRunner = runner;
    }
    void CreateToolTip();

    const std::wstring& Name() const { return m_strName; }
    const std::wstring& Id() const { return m_strId; }
    const std::wstring& Url() const { return m_strUrl; }
    const std::wstring& Description() const { return m_strDescription; }
    const std::wstring& ProgramFolder() const { return m_strProgramFolder; }
    const std::string& ClickCountAddress() const { return m_strClickCountIp; }
    bool ClickCountOn() const { return m_bClickCountOn; }
    bool HasPicture() const { return static_cast<bool>(m_picture); }
    bool IsHovered() const { return m_pointer.IsHovered(); }
    bool IsLaunching() const { return m_bLaunching->load(); }
    const CToolTip& ToolTip() const { return m_toolTip; }

    // Draws the tile as it looks now into `dc` at (0, 0).
    void Paint(HDC dc) const;

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
    void OnLeftButtonDown(WPARAM flags);
    void OnTimer(UINT_PTR id);
    void StartLaunch();

    UniqueBitmap m_normal;
    UniqueBitmap m_hover;
    UniqueBitmap m_picture;
    SIZE m_pictureSize{};
    int m_nWidth = 80;
    int m_nHeight = 80;
    CHoverTracker m_pointer{kTimerHover};
    CClickTimer m_click{kTimerClick};
    // Shared with the launch thread, which clears it when it ends.
    std::shared_ptr<std::atomic<bool>> m_bLaunching = std::make_shared<std::atomic<bool>>(false);
    std::wstring m_strProgramFolder;
    std::string m_strClickCountIp;
    bool m_bClickCountOn = false;
    std::wstring m_strName, m_strId, m_strUrl, m_strDescription;
    std::string m_strImageUrl;
    std::wstring m_strPictureFile;
    CToolTip m_toolTip;
    LaunchAction m_launch;
    CLaunchRunner* m_pRunner = nullptr;
};

}  // namespace vexa
