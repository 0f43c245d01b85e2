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

#include <tinyxml.h>

#include <atomic>
#include <functional>
#include <string>

namespace vexa {

class CUpdateProgressDlg;

// Messages of the tile list window used by the service. Only WM_USER+26 is
// sent by others (the launch actions); the rest are the workers' reports.
constexpr UINT WM_TILES_STARTUPDATE = WM_USER + 26;  // wParam unused; lParam "update": asked by the user
constexpr UINT WM_TILES_ARMPROGRESS = WM_USER + 27;  // the update thread starts downloading
constexpr UINT WM_TILES_ENDPROGRESS = WM_USER + 29;  // the downloads have ended
constexpr UINT WM_TILES_FELLBACK = WM_USER + 31;     // the version check moved to the fallback server
constexpr UINT WM_TILES_UPDATEFAILED = WM_USER + 32; // the update could not fetch: check again on the fallback
constexpr UINT_PTR kTimerShowProgress = 300;

// The new manifest waits under this name beside "update.xml" until every
// item of its update is installed; only then does it replace "update.xml".
// When the launcher itself is among the items, the copy that replaces the
// launcher puts it in place (see CommitStagedManifest).
constexpr wchar_t kStagedManifestSuffix[] = L".new";

// Puts "data\update.xml" + kStagedManifestSuffix in the place of
// "data\update.xml" below `programFolder` when it is there; true when it was
// moved (or there was nothing to move).
bool CommitStagedManifest(const std::wstring& programFolder);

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
    // telling the user) when the program folder cannot be used. Once
    // started, a further call changes nothing and reports true.
    bool StartService();
    bool IsStarted() const { return m_bStarted; }
    // Starts the version check, on the fallback server when asked (once
    // per run; a second failure only tells the user). Window thread only.
    void StartVersionCheck(bool fallback);

    // Window-thread handlers of the tile list's messages.
    void OnStartUpdate(LPARAM lParam);
    void OnArmProgress();
    void OnShowProgress();
    void OnEndProgress();
    void OnFellBack();
    void OnUpdateFailed();
    // Stops the workers (each with a bounded wait) before the windows go.
    void Shutdown();

    // The content server, "host" or "host:port", and its stand-in after a
    // failed version check. Owned by the window thread: workers are given
    // a copy when they start.
    std::string m_strServer;
    std::string m_strFallback;
    // Set while the update thread runs (set by the window thread, cleared
    // by the update thread).
    std::atomic<bool> m_bUpdating{false};
    // The version check's verdict: offer the update instead of applying it.
    // Written by the check thread before it asks for the update; each run
    // takes its own copy when it starts.
    std::atomic<bool> m_bAskUser{false};
    // Runs once the folders are ready, before the version check starts
    // (the tile list starts its content thread here).
    std::function<void()> m_onFoldersReady;

    const std::wstring& LocalManifest() const { return m_strLocalManifest; }
    std::wstring StagedManifest() const { return m_strLocalManifest + kStagedManifestSuffix; }
    bool IsCheckingVersion() const { return m_pCheckVersion.IsRunning(); }
    bool IsUpdateThreadRunning() const { return m_updateThread.IsRunning(); }

private:
    DWORD ThreadCheckVersion(CWorkerThread& self, const std::string& server, const std::string& fallback);
    DWORD ThreadUpdate(CWorkerThread& self, const std::string& server, bool askUser);
    void StartUpdateThread(bool askUser);
    // 0: the manifest could not be fetched, 1: nothing to do, 2: items to update.
    // In a signed build: whether the manifest's version comment is older
    // than the installed manifest's (or it has none while that one has).
    bool IsOlderThanInstalled(const std::string& manifest) const;
    int CompareManifest(const std::string& address, const std::string& path);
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
    bool m_bStarted = false;
    bool m_bFellBackUpdate = false;  // window thread
    std::atomic<bool> m_bClosing{false};

    CUpdateXml m_oldManifest;
    CUpdateXml m_newManifest;
    TiXmlDocument m_validation;  // checks downloaded manifests (update thread)
    CFetchControl m_checkFetch;
    CFetchControl m_updateFetch;
    CWorkerThread m_pCheckVersion;
    CWorkerThread m_updateThread;
};

}  // namespace vexa
