// The two floating panels over the tile list: decorative shutters in normal
// use, the pages of the first-run installation in setup mode.
#pragma once

#include "framework/Dialog.h"
#include "framework/Handles.h"

#include <string>

namespace vexa {

// What both panels share: the main window's picture as their background,
// the setup-mode flag, and the keys and clicks they pass to the main window.
class CPanelDlg : public CDialog {
public:
    CPanelDlg(UINT templateId, RECT pictureArea);

    int m_bSetupMode = 0;
    // The main window's "main.bmp" (owned by the main window).
    void SetPicture(HBITMAP picture) { m_hPicture = picture; }
    HBITMAP Picture() const { return m_hPicture; }

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    bool PreTranslateMessage(MSG& msg) override;
    void OnOK() override {}
    void OnCancel() override {}
    HWND MainWindow() const { return ::GetWindow(m_hWnd, GW_OWNER); }
    virtual void Paint(HDC dc, const RECT& client) = 0;
    virtual bool SendsTopMostOnActivate() const { return true; }

    HBITMAP m_hPicture = nullptr;
    RECT m_pictureArea;  // the panel's own area of the picture
};

class CTopPanelDlg : public CPanelDlg {
public:
    CTopPanelDlg();

    std::wstring m_strPrompt = L"请选择安装路径：";
    std::wstring installFolder;

    // Shows installFolder in the edit field, or reads it back.
    void UpdateData(bool readBack);
    void ShowFolderChooser(bool show);

protected:
    BOOL OnInitDialog() override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Paint(HDC dc, const RECT& client) override;

private:
    void Browse();
};

class CBottomPanelDlg : public CPanelDlg {
public:
    CBottomPanelDlg();

    int m_bCancelled = 0;
    void ShowSetupButtons(bool show);

protected:
    BOOL OnInitDialog() override;
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Paint(HDC dc, const RECT& client) override;
    bool SendsTopMostOnActivate() const override;
};

class CAboutDlg : public CDialog {
public:
    CAboutDlg();
};

}  // namespace vexa
