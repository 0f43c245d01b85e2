// The installer's dialog and its install and uninstall flow.
#include "setup/SetupDlg.h"

#include "framework/FileOps.h"
#include "setup/InstallerText.h"
#include "setup/Registration.h"
#include "setup/resource.h"

#include <shlobj.h>

namespace vexa {

std::wstring DefaultTargetFolder() {
    wchar_t appData[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE asks the shell to create the application-data folder if it is missing. A
    // failed call or an empty result returns an empty string, and OnInitDialog then starts no
    // worker.
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, appData)) ||
        !appData[0])
        return std::wstring();
    std::wstring folder = appData;
    // Ensures a single separator before the subfolder: "C:\Data" becomes "C:\Data\VEXA\tv\".
    if (folder.back() != L'\\') folder += L'\\';
    folder += L"VEXA\\tv\\";
    CreateFolderChain(folder);
    return folder;
}

CSetupDlg::CSetupDlg(SetupOptions options, HINSTANCE instance)
    : CDialog(IDD_SETUP, instance), m_options(std::move(options)) {}

CSetupDlg::~CSetupDlg() {
    // DestroyWindow sends WM_DESTROY, so OnDestroy stops the worker here while the members it uses
    // are still alive.
    if (IsWindow()) ::DestroyWindow(m_hWnd);
}

BOOL CSetupDlg::OnInitDialog() {
    ::SetWindowTextW(m_hWnd, kInstallerCaption);
    // Kept in m_hIcon because WM_SETICON does not take ownership of the icon; OnDestroy detaches
    // the icon from the window and then frees it.
    m_hIcon.reset(static_cast<HICON>(::LoadImageW(m_instance, MAKEINTRESOURCEW(IDI_SETUP), IMAGE_ICON,
                                                  ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0)));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon.get()));

    // The job is filled in completely before the worker starts, because the lambda reads m_job
    // through this while it runs.
    m_job.dialog = m_hWnd;
    m_job.resourceModule = m_instance;
    m_job.packedPayload = m_options.packedPayload;
    m_job.tempFolder = m_options.tempFolder.empty() ? DefaultTempFolder() : m_options.tempFolder;
    m_job.targetFolder = m_options.targetFolder.empty() ? DefaultTargetFolder() : m_options.targetFolder;
    // With no target folder, no worker starts, and CancelEvent is never handed to the job.
    if (!m_job.targetFolder.empty()) {
        m_job.cancelEvent = m_worker.StopEvent();
        m_worker.Start([this](CWorkerThread&) { return RunExtraction(m_job); });
    }

    ::CheckDlgButton(m_hWnd, IDC_MODE_INSTALL, BST_CHECKED);
    ::SetDlgItemTextW(m_hWnd, IDC_STATUS, TranslatedText("VEXA Web Player Install").c_str());
    ::SetDlgItemTextW(m_hWnd, IDC_MODE_INSTALL, TranslatedText("Install").c_str());
    ::SetDlgItemTextW(m_hWnd, IDC_MODE_UNINSTALL, TranslatedText("UnInstall").c_str());
    ::SetDlgItemTextW(m_hWnd, IDC_SETUP_OK, TranslatedText("OK").c_str());
    ::SetDlgItemTextW(m_hWnd, IDC_HINT, TranslatedText("Please Close Internet Explorer").c_str());
    // Returning TRUE lets the dialog manager place the initial focus.
    return TRUE;
}

bool CSetupDlg::HandleMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND:
        // Commands other than these three return false and go to default processing.
        switch (LOWORD(wParam)) {
        case IDC_SETUP_OK:
            OnSetupOK();
            return true;
        case IDC_MODE_INSTALL:
        case IDC_MODE_UNINSTALL:
            // Only clicks act, but every notification from the two boxes is consumed.
            if (HIWORD(wParam) == BN_CLICKED) OnModeClicked(LOWORD(wParam));
            return true;
        default:
            return false;
        }
    case WM_CLOSE:
        Close();
        result = 0;
        return true;
    case WM_DESTROY:
        OnDestroy();
        result = 0;
        return true;
    default:
        return false;
    }
}

// Any state other than checked, including both boxes clear, counts as uninstall.
bool CSetupDlg::InstallMode() const { return ::IsDlgButtonChecked(m_hWnd, IDC_MODE_INSTALL) == BST_CHECKED; }

void CSetupDlg::OnModeClicked(int id) {
    // Selecting one mode clears the other; clearing a box changes nothing
    // else, so both may end up clear (and OK then uninstalls).
    if (::IsDlgButtonChecked(m_hWnd, id) != BST_CHECKED) return;
    ::CheckDlgButton(m_hWnd, id == IDC_MODE_INSTALL ? IDC_MODE_UNINSTALL : IDC_MODE_INSTALL, BST_UNCHECKED);
}

void CSetupDlg::OnSetupOK() {
    // A message box below may run a nested loop; one OK at a time.
    if (m_bBusy) return;
    m_bBusy = true;
    // Nothing is registered until the worker has finished and reported the control's path; an
    // earlier OK just closes the dialog.
    if (m_job.finished && !m_job.controlPath.empty()) {
        if (InstallMode())
            Install();
        else
            Uninstall();
    }
    m_bBusy = false;
    Close();
}

void CSetupDlg::Install() {
    // Each server's failure is reported on its own and does not stop the next step, and the scheme
    // values are written whatever the statuses were.
    HRESULT status = registerServer(m_job.controlPath, false);
    if (status != S_OK) reportStatus(m_hWnd, status);
    status = registerServer(m_job.filterPath, false);
    if (status != S_OK) reportStatus(m_hWnd, status);
    WriteSchemeValues();
}

void CSetupDlg::Uninstall() {
    // Each library is unregistered before it is deleted, because unregistering loads it. The
    // control's status is discarded, and the filter's status is reported even when it is S_OK.
    registerServer(m_job.controlPath, true);
    ::DeleteFileW(m_job.controlPath.c_str());
    const HRESULT status = registerServer(m_job.filterPath, true);
    ::DeleteFileW(m_job.filterPath.c_str());
    reportStatus(m_hWnd, status);
}

void CSetupDlg::Close() {
    // OK, cancel and WM_CLOSE all end here; WM_DESTROY then runs OnDestroy.
    if (IsWindow()) ::DestroyWindow(m_hWnd);
}

void CSetupDlg::OnDestroy() {
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, 0);
    m_hIcon.reset();
    // The worker writes this dialog's controls with sent messages, so they
    // are answered while waiting; a worker that still has not stopped then
    // is ended as the last resort.
    if (m_worker.IsRunning()) m_worker.StopPumpingSent(kWorkerStopWait);
    // The quit message ends main's loop, and kSetupExitCode becomes the process exit code.
    if (m_options.quitOnClose) ::PostQuitMessage(kSetupExitCode);
}

}  // namespace vexa
