// The installer's dialog: starts the extraction worker, offers the install
// and uninstall modes, registers or unregisters the copied files when the
// worker's OK command arrives, and ends the program when it closes.
#pragma once

#include "framework/Dialog.h"
#include "framework/Handles.h"
#include "framework/WorkerThread.h"
#include "setup/Extraction.h"

#include <string>
#include <vector>

namespace vexa {

struct SetupOptions {
    std::wstring tempFolder;    // empty: the user's temporary folder
    std::wstring targetFolder;  // empty: DefaultTargetFolder()
    std::vector<unsigned char> packedPayload;  // empty: the "SETUP" resource
    bool quitOnClose = true;    // post the quit message (kSetupExitCode) when closed
};

constexpr int kSetupExitCode = 18;
// How long closing waits for the worker to see the cancel event.
constexpr DWORD kWorkerStopWait = 500;

// "VEXA\tv\" under the user's application-data folder, every folder along
// it created; empty when the application-data folder is unknown.
std::wstring DefaultTargetFolder();

class CSetupDlg : public CDialog {
public:
    explicit CSetupDlg(SetupOptions options = {}, HINSTANCE instance = nullptr);
    ~CSetupDlg() override;

    // Signalled when the dialog closes; the worker checks it between steps.
    HANDLE CancelEvent() const noexcept { return m_worker.StopEvent(); }
    bool WorkerRunning() const { return m_worker.IsRunning(); }

protected:
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    BOOL OnInitDialog() override;
    void OnCancel() override { Close(); }

private:
    void OnSetupOK();
    void OnModeClicked(int id);
    void OnDestroy();
    void Close();
    bool InstallMode() const;
    void Install();
    void Uninstall();

    SetupOptions m_options;
    UniqueIcon m_hIcon;
    bool m_bBusy = false;
    ExtractionJob m_job;
    // Declared after the job it uses, so it is stopped before the job goes.
    CWorkerThread m_worker;
};

}  // namespace vexa
