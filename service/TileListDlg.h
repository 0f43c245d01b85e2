// The tile list window: the grid of content tiles (four per row, 82 pixels
// a row) with vertical scrolling, the content thread that keeps it current,
// and the update service with its progress window.
#pragma once

#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "service/ContentService.h"
#include "service/ContentTile.h"
#include "service/ContentXml.h"
#include "service/UpdateProgressDlg.h"
#include "service/UpdateService.h"
#include "skin/SkinScrollFrame.h"

#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Geometry of the grid.
constexpr int kTilesPerRow = 4;
constexpr int kTileRowHeight = 82;
int TileGridHeight(size_t itemCount);  // rows x 82 + 2
POINT TilePosition(size_t index, int tileWidth);

class CTileListDlg : public CDialog {
public:
    CTileListDlg();
    ~CTileListDlg() override;

    void SetProgramFolder(const std::wstring& folder) { m_service.SetProgramFolder(folder); }
    const std::wstring& ProgramFolder() const { return m_service.ProgramFolder(); }
    // Starts the content thread and the update service for the program
    // folder; false (the user has been told why) when the folder cannot be used.
    bool StartService() { return m_service.StartService(); }
    CUpdateService& Service() { return m_service; }
    CContentService& Content() { return m_content; }
    CContentXml& ContentReader() { return m_contentXml; }

    CUpdateProgressDlg& ProgressWindow() { return m_progress; }
    // The box's picture; the list shows its content area as background.
    void SetBackground(HBITMAP picture) { m_hBackground = picture; }
    // What a confirmed click on a tile does (runs on a thread of its own,
    // on a snapshot of the tile).
    void SetLaunchAction(LaunchAction action) { m_launch = std::move(action); }
    CLaunchRunner& Launches() { return m_launches; }

    // Rebuilds every tile from the content reader (loading the local file
    // when the reader is empty).
    void ShowBar();
    size_t TileCount() const { return m_tiles.size(); }
    CContentTile* Tile(size_t index) { return index < m_tiles.size() ? m_tiles[index].get() : nullptr; }
    int ScrollPosition() const { return m_nScrollPos; }
    int TotalHeight() const { return m_nTotalHeight; }

    // Set while the update thread runs (written by it).
    std::atomic<bool>& m_bUpdating;

protected:
    BOOL OnInitDialog() override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool PreTranslateMessage(MSG& msg) override;

private:
    void OnSize(int height);
    void OnVScroll(int code, int thumb);
    void ScrollBy(int delta);
    int ScrollRange() const { return m_nTotalHeight - m_nPage; }
    void EraseBackground(HDC dc);

    CUpdateService m_service;
    CContentService m_content;
    CContentXml m_contentXml;
    HBITMAP m_hBackground = nullptr;
    UniqueBitmap m_bmpMain;
    CUpdateProgressDlg m_progress;
    std::vector<std::unique_ptr<CContentTile>> m_tiles;
    LaunchAction m_launch;
    CLaunchRunner m_launches;
    int m_nScrollPos = 0;
    int m_nPage = 0;
    int m_nTotalHeight = 2;
};

// The content view: a child of the main window that holds the tile list.
class CContentViewDlg : public CDialog {
public:
    CContentViewDlg();
    ~CContentViewDlg() override;
    CTileListDlg& TileList() { return m_tiles; }
    CSkinScrollFrame* ScrollFrame() { return m_scroll.get(); }

protected:
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG& msg) override;

private:
    CTileListDlg m_tiles;
    UniqueBitmap m_scrollSkin;
    std::unique_ptr<CSkinScrollFrame> m_scroll;
};

// Enter and Escape key-downs, which must not close the box's dialogs.
bool IsEnterOrEscape(const MSG& msg);

}  // namespace vexa
