// The tile list window. It will show the server's content tiles and carry
// the update service; for now it holds the service's state and its progress
// window, and the service itself reports that it is not available.
#pragma once

#include "framework/Dialog.h"
#include "service/UpdateProgressDlg.h"

#include <string>

namespace vexa {

class CTileListDlg : public CDialog {
public:
    CTileListDlg();

    void SetProgramFolder(const std::wstring& folder) { m_strProgramFolder = folder; }
    const std::wstring& ProgramFolder() const { return m_strProgramFolder; }
    // Starts the update service for the program folder. The service is not
    // part of this build yet: it starts nothing and reports false.
    bool StartService();

    CUpdateProgressDlg& ProgressWindow() { return m_progress; }
    // The box's picture; the list shows its content area as background.
    void SetBackground(HBITMAP picture) { m_hBackground = picture; }

    volatile bool m_bUpdating = false;  // written by the update thread

protected:
    BOOL OnInitDialog() override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool PreTranslateMessage(MSG& msg) override;

private:
    std::wstring m_strProgramFolder;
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
