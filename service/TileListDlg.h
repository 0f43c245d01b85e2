// The tile list window. It carries the update service and its progress
// window; the content tiles arrive with the content service.
#pragma once

#include "framework/Dialog.h"
#include "service/UpdateProgressDlg.h"
#include "service/UpdateService.h"

#include <string>

namespace vexa {

class CTileListDlg : public CDialog {
public:
    CTileListDlg();

    void SetProgramFolder(const std::wstring& folder) { m_service.SetProgramFolder(folder); }
    const std::wstring& ProgramFolder() const { return m_service.ProgramFolder(); }
    // Starts the update service for the program folder; false (the user has
    // been told why) when the folder cannot be used.
    bool StartService() { return m_service.StartService(); }
    CUpdateService& Service() { return m_service; }

    CUpdateProgressDlg& ProgressWindow() { return m_progress; }
    // The box's picture; the list shows its content area as background.
    void SetBackground(HBITMAP picture) { m_hBackground = picture; }

    // Set while the update thread runs (written by it).
    std::atomic<bool>& m_bUpdating;

protected:
    BOOL OnInitDialog() override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool PreTranslateMessage(MSG& msg) override;

private:
    CUpdateService m_service;
    HBITMAP m_hBackground = nullptr;
    CUpdateProgressDlg m_progress;
};

// The content view: a child of the main window that holds the tile list.
class CContentViewDlg : public CDialog {
public:
    CContentViewDlg();
    CTileListDlg& TileList() { return m_tiles; }

protected:
    BOOL OnInitDialog() override;
    bool PreTranslateMessage(MSG& msg) override;

private:
    CTileListDlg m_tiles;
};

// Enter and Escape key-downs, which must not close the box's dialogs.
bool IsEnterOrEscape(const MSG& msg);

}  // namespace vexa
