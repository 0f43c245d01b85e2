// The update service: at start it prepares the program's folders and checks
// the server's version file; the update thread compares the server's
// manifest with the local copy, asks the user when that is the rule,
// downloads the changed files into "update\", installs them, and hands the
// replacement of the launcher itself to a fresh copy started with -c:.
//
// The service lives in the tile list window: its workers report there (and
// to the main window) only through sent messages, and its message boxes are
// owned by it.
#pragma once

#include "framework/WorkerThread.h"
#include "service/HttpFetch.h"
#include "service/UpdateXml.h"

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>

namespace vexa {

class CUpdateProgressDlg;

// Messages of the tile list window used by the service.
constexpr UINT WM_TILES_STARTUPDATE = WM_USER + 26;  // wParam unused; lParam "update": asked by the user
constexpr UINT WM_TILES_ARMPROGRESS = WM_USER + 27;      // the update thread starts downloading
constexpr UINT_PTR kTimerShowProgress = 300;

// The content server and its fallback, built into the program.
const char* DefaultContentHost();
const char* DefaultFallbackHost();

class CUpdateService {
public:
    CUpdateService();
    ~CUpdateService();
    CUpdateService(const CUpdateService&) = delete;
    CUpdateService& operator=(const CUpdateService&) = delete;

    // The windows the service reports to.
    void Attach(HWND tileList, CUpdateProgressDlg* progress);

    void SetProgramFolder(const std::wstring& folder);
    const std::wstring& ProgramFolder() const { return m_strProgramFolder; }

    // Prepares the folders and starts the version check; false (after
    // telling the user) when the program folder cannot be used.
    bool StartService();
    // Starts the version check, on the fallback server when asked (once
    // per run; a second failure only tells the user).
    void StartVersionCheck(bool fallback);

    // Window-thread handlers of the tile list's messages.
    void OnStartUpdate(LPARAM lParam);
    void OnArmProgress();
    void OnShowProgress();
    // Stops the workers (each with a bounded wait) before the windows go.
    void Shutdown();

    std::string m_strServer;    // content server, "host" or "host:port"
    std::string m_strFallback;  // its stand-in after a failed version check
    std::atomic<bool> m_bUpdating{false};
    std::atomic<bool> m_bAskUser{false};
    // Runs once the folders are ready, before the version check starts
    // (the tile list starts its content thread here).
    std::function<void()> m_onFoldersReady;

    const std::wstring& LocalManifest() const { return m_strLocalManifest; }
    bool IsCheckingVersion() const { return m_pCheckVersion.IsRunning(); }

private:
    DWORD ThreadCheckVersion(CWorkerThread& self);
    DWORD ThreadUpdate(CWorkerThread& self);
    void StartUpdateThread();
    // 0: the manifest could not be fetched, 1: nothing to do, 2: items to update.
    int CompareManifest(const std::string& address, const std::string& path, const std::wstring& localFile);
    bool DownloadItems();
    bool InstallItems();
    bool AllItemPathsSafe() const;
    int Ask(const wchar_t* text, const wchar_t* caption, UINT type) const;
    HWND MainWindow() const;
    std::wstring ItemStaging(const UpdateItem& item) const;
    std::wstring ItemTarget(const UpdateItem& item) const;

    HWND m_hTileList = nullptr;
    CUpdateProgressDlg* m_pProgress = nullptr;
    std::wstring m_strProgramFolder;
    std::wstring m_strLocalManifest;
    std::wstring m_strLocalContent;
    std::string m_strLocalManifestVersion;
    std::atomic<bool> m_bFellBackUpdate{false};
    std::atomic<bool> m_bClosing{false};

    CUpdateXml m_oldManifest;
    CUpdateXml m_newManifest;
    CFetchControl m_checkFetch;
    CFetchControl m_updateFetch;
    CWorkerThread m_pCheckVersion;
    CWorkerThread m_updateThread;
};

}  // namespace vexa
