// CUpdateService: service start, version check, manifest comparison, and
// the update thread with its downloads and installation.
#include "UpdateService.h"

#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/MessageBox.h"
#include "framework/ModulePath.h"
#include "framework/ReleaseSignature.h"
#include "framework/SignedDownload.h"
#include "framework/Text.h"
#include "framework/ThreadAffinity.h"
#include "framework/Trace.h"
#include "framework/XmlGate.h"
#include "service/ServiceMessages.h"
#include "service/ServiceRules.h"
#include "service/UpdateProgressDlg.h"

#include <commctrl.h>
#include <shellapi.h>
#include <tinyxml.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>

#ifndef VEXA_CONTENT_HOST
#define VEXA_CONTENT_HOST "127.0.0.1:18080"
#endif
#ifndef VEXA_FALLBACK_HOST
#define VEXA_FALLBACK_HOST "127.0.0.1:18081"
#endif

namespace vexa {
namespace {

constexpr char kVersionPath[] = "/vexabox/versionnumber.txt";
constexpr char kManifestPath[] = "/vexabox/update.xml";
constexpr DWORD kWorkerStopWait = 2000;
constexpr ULONGLONG kProgressStepMs = 50;

bool LoadManifest(CUpdateXml& reader, const std::wstring& path) {
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (!file) {
        reader.LoadXml(static_cast<FILE*>(nullptr));
        return false;
    }
    const bool loaded = reader.LoadXml(file);
    std::fclose(file);
    return loaded;
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

}  // namespace

const char* DefaultContentHost() { return VEXA_CONTENT_HOST; }
const char* DefaultFallbackHost() { return VEXA_FALLBACK_HOST; }

bool CommitStagedManifest(const std::wstring& programFolder) {
    const std::wstring manifest = programFolder + L"data\\update.xml";
    const std::wstring staged = manifest + kStagedManifestSuffix;
    if (::GetFileAttributesW(staged.c_str()) == INVALID_FILE_ATTRIBUTES) return true;
    return ReplaceWithFile(staged, manifest);
}

CUpdateService::CUpdateService() : m_strServer(VEXA_CONTENT_HOST), m_strFallback(VEXA_FALLBACK_HOST) {}

CUpdateService::~CUpdateService() { Shutdown(); }

void CUpdateService::Attach(HWND tileList, CUpdateProgressDlg* progress) {
    m_hTileList = tileList;
    m_pProgress = progress;
}

void CUpdateService::SetProgramFolder(const std::wstring& folder) {
    m_strProgramFolder = folder;
    if (!m_strProgramFolder.empty() && m_strProgramFolder.back() != L'\\') m_strProgramFolder += L'\\';
}

HWND CUpdateService::MainWindow() const { return m_hTileList ? ::GetAncestor(m_hTileList, GA_ROOT) : nullptr; }

int CUpdateService::Ask(const wchar_t* text, const wchar_t* caption, UINT type) const {
    return ShowMessage(m_hTileList, text, caption, type);
}

// --- start ---------------------------------------------------------------------

bool CUpdateService::StartService() {
    // The folders are prepared once: a second start (a second Enter on the
    // setup page, say) must not empty "update\" under running downloads.
    if (m_bStarted) return true;
    if (m_strProgramFolder.empty()) m_strProgramFolder = GetModulePath();
    const std::wstring& folder = m_strProgramFolder;

    // Below the system's program folder a normal user may not write; find
    // out before anything is downloaded there.
    OSVERSIONINFOW os{};
    os.dwOSVersionInfoSize = sizeof(os);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    ::GetVersionExW(&os);
#pragma GCC diagnostic pop
    std::wstring lower = folder;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](wchar_t c) { return std::towlower(c); });
    if (os.dwMajorVersion > 5 && lower.find(L"c:\\program files\\") != std::wstring::npos) {
        const wchar_t* probe = L"C:\\Program Files\\test.exe";
        if (!::CopyFileW(GetModuleFilePath().c_str(), probe, FALSE)) {
            Ask(L"所选择目录没有操作权限！请更换安装目录或者切换到管理员模式下再安装！", nullptr, MB_OK);
            return false;
        }
        ::DeleteFileW(probe);
    }

    if (!CreateFolderChain(folder + L"data\\")) {
        Ask((folder + L"\n 请确认文件路径输入是否正确及对此文件夹的操作权限！").c_str(), L"文件夹创建失败！", MB_OK);
        return false;
    }
    CreateFolderChain(folder + L"tv\\data\\");
    // The staging folder is emptied at every start. It is always the one
    // below the program folder, whatever folder the launcher was started in.
    DeleteTree(folder + L"update");
    CreateFolderChain(folder + L"update\\");

    m_strLocalContent = folder + L"data\\content.xml";
    m_strLocalManifest = folder + L"data\\update.xml";
    FillUpdateNameTable(m_oldManifest);
    FillUpdateNameTable(m_newManifest);
    m_bFellBackUpdate = false;
    m_bStarted = true;

    if (m_onFoldersReady) m_onFoldersReady();
    StartVersionCheck(false);
    return true;
}

void CUpdateService::StartVersionCheck(bool fallback) {
    AssertWindowThread(m_hTileList);
    if (m_bClosing) return;
    if (fallback) {
        if (m_bFellBackUpdate) {
            Ask(L"更新文件失败！请检查网络连接是否正确！", nullptr, MB_OK);
            return;
        }
        m_strServer = m_strFallback;
        m_bFellBackUpdate = true;
    }
    // A check that has just reported may still be leaving.
    m_pCheckVersion.Join(kWorkerStopWait);
    m_checkFetch.Reset();
    // The worker gets its addresses now; the window thread keeps the only
    // copies that change. No fallback is left once it has been used.
    const std::string server = m_strServer;
    const std::string spare = m_bFellBackUpdate ? std::string() : m_strFallback;
    m_pCheckVersion.Start(
        [this, server, spare](CWorkerThread& self) { return ThreadCheckVersion(self, server, spare); });
}

// --- version check -------------------------------------------------------------------

DWORD CUpdateService::ThreadCheckVersion(CWorkerThread& self, const std::string& server,
                                         const std::string& fallback) {
    const std::string head = ReadFileHead(m_strLocalManifest, kVersionCommentScanBytes);
    std::string local;
    if (!head.empty()) {
        GetCommentVersion(head, local);
        if (local.empty()) {
            // A manifest without a version: update at once.
            if (!self.WaitForStop(100)) ::SendMessageW(m_hTileList, WM_TILES_STARTUPDATE, 1, 0);
            return 0;
        }
    }

    // A server that cannot be reached is replaced by the fallback once per
    // run (the window thread keeps the address); after that the user is told.
    std::string low, high;
    bool fetched = GetVersionNumber(m_checkFetch, server, low, high);
    if (!fetched && !self.StopRequested() && !fallback.empty()) {
        ::SendMessageW(m_hTileList, WM_TILES_FELLBACK, 0, 0);
        fetched = GetVersionNumber(m_checkFetch, fallback, low, high);
    }
    if (!fetched) {
        if (!self.StopRequested()) Ask(L"更新文件失败！请检查网络连接是否正确！", nullptr, MB_OK);
        return 1;
    }
    switch (DecideVersionCheck(local, low, high)) {
    case VersionCheckOutcome::UpdateWithoutAsking:
        if (self.WaitForStop(100)) return 1;
        m_bAskUser = false;
        ::SendMessageW(m_hTileList, WM_TILES_STARTUPDATE, 1, 0);
        break;
    case VersionCheckOutcome::Ask:
        m_bAskUser = true;
        ::SendMessageW(m_hTileList, WM_TILES_STARTUPDATE, 1, 0);
        break;
    case VersionCheckOutcome::NothingRequested:
        break;
    }
    Trace("ThreadCheckVersion return");
    return 0;
}

void CUpdateService::OnFellBack() {
    if (m_bFellBackUpdate) return;
    m_strServer = m_strFallback;
    m_bFellBackUpdate = true;
}

// --- update ------------------------------------------------------------------------------

void CUpdateService::OnStartUpdate(LPARAM lParam) {
    AssertWindowThread(m_hTileList);
    if (m_bClosing || m_bUpdating) return;
    const char* text = reinterpret_cast<const char*>(lParam);
    if (text && std::strncmp(text, "update", 6) == 0) m_bAskUser = false;  // asked for by the user
    m_bUpdating = true;
    // The run keeps the verdict it started with: a version check that
    // reports later cannot turn an update the user asked for into a question.
    StartUpdateThread(m_bAskUser);
}

void CUpdateService::StartUpdateThread(bool askUser) {
    m_updateThread.Join(kWorkerStopWait);  // a finished run may still be leaving
    m_updateFetch.Reset();
    const std::string server = m_strServer;
    if (!m_updateThread.Start(
            [this, server, askUser](CWorkerThread& self) { return ThreadUpdate(self, server, askUser); }))
        m_bUpdating = false;
}

void CUpdateService::OnUpdateFailed() {
    if (!m_bClosing) StartVersionCheck(true);
}

int CUpdateService::CompareManifest(const std::string& address, const std::string& path) {
    LoadManifest(m_oldManifest, m_strLocalManifest);
    // The server's manifest waits beside the local one: "update.xml" keeps
    // describing what is installed until the update has been applied.
    const std::wstring staged = StagedManifest();
    ::DeleteFileW(staged.c_str());
    const std::string url = "http://" + address + path;
    const XmlValidator validate = [this, &url](const std::string& bytes) {
        // A signed build takes only the publisher's manifests, and none older
        // than the one installed: an old signed release cannot be replayed.
        return IsServedFileSigned(m_updateFetch, url, bytes) && !IsOlderThanInstalled(bytes) &&
               LoadXmlBytes(m_validation, bytes) && m_validation.RootElement() &&
               m_validation.RootElement()->ValueStr() == "update";
    };
    if (!DownloadXml(m_updateFetch, address, path, staged, validate)) return 0;
    if (!LoadManifest(m_newManifest, staged)) return 1;
    return MarkItemsNeedingUpdate(m_oldManifest.Items(), m_newManifest.Items()) ? 2 : 1;
}

bool CUpdateService::IsOlderThanInstalled(const std::string& manifest) const {
    if (!ReleaseSigningEnabled()) return false;
    std::vector<unsigned char> installedBytes;
    if (!ReadFileBytes(m_strLocalManifest, installedBytes, kMaxXmlFileBytes)) return false;
    std::string installed;
    std::string offered;
    if (!GetFileCommentVersion(std::string(installedBytes.begin(), installedBytes.end()), installed) ||
        installed.empty())
        return false;
    return !GetFileCommentVersion(manifest, offered) || CompareVersions(offered, installed) < 0;
}

DWORD CUpdateService::ThreadUpdate(CWorkerThread& self, const std::string& server, bool askUser) {
    const std::wstring staged = StagedManifest();
    for (bool again = true; again && !self.StopRequested();) {
        again = false;
        const int r = CompareManifest(server, kManifestPath);
        if (self.StopRequested()) break;
        if (askUser) {
            if (r == 2 && Ask(L"有最新文件，是否要同步？", L"提示！", MB_YESNO | MB_ICONQUESTION) == IDNO) {
                ::DeleteFileW(staged.c_str());  // "update.xml" was never touched
                break;
            }
            if (r == 1) break;
        }
        if (r == 2) {
            if (!AllItemPathsSafe()) {
                // A manifest that would write outside the program folder is
                // refused whole, before anything is downloaded.
                Ask(L"升级没有成功，有可能程序不能正常使用。请尽快正常升级！", L"提示", MB_OK | MB_ICONINFORMATION);
                break;
            }
            ::SendMessageW(m_hTileList, WM_TILES_ARMPROGRESS, 0, 0);
            const bool downloaded = DownloadItems();
            ::SendMessageW(m_hTileList, WM_TILES_ENDPROGRESS, 0, 0);
            if (!downloaded) {
                m_bUpdating = false;
                if (!self.StopRequested()) ::SendMessageW(m_hTileList, WM_TILES_UPDATEFAILED, 0, 0);
                return 1;
            }
            if (!InstallItems()) {
                ::DeleteFileW(m_strLocalManifest.c_str());
                break;
            }
            m_bUpdating = false;
            ::SendMessageW(MainWindow(), WM_SERVICE_UPDATEAPPLIED, 0, 0);
            return 0;
        }
        if (r == 1) {
            if (Ask(L"你这已经是最新版本，是否还要升级？", L"提示", MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) {
                // Without a local manifest every item counts as new.
                ::DeleteFileW(m_strLocalManifest.c_str());
                again = true;
            }
            continue;
        }
        m_bUpdating = false;
        if (!self.StopRequested()) ::SendMessageW(m_hTileList, WM_TILES_UPDATEFAILED, 0, 0);
        return 1;
    }
    ::DeleteFileW(staged.c_str());
    m_bUpdating = false;
    return 0;
}

bool CUpdateService::AllItemPathsSafe() const {
    for (const UpdateItem& item : m_newManifest.Items())
        if (item.needsUpdate && !IsSafeItemPath(item.savepath, item.name, item.id)) return false;
    return true;
}

std::wstring CUpdateService::ItemStaging(const UpdateItem& item) const {
    return m_strProgramFolder + L"update\\" + TextToWide(item.name) + TextToWide(item.id);
}

std::wstring CUpdateService::ItemTarget(const UpdateItem& item) const {
    return m_strProgramFolder + TextToWide(item.savepath) + TextToWide(item.name);
}

bool CUpdateService::DownloadItems() {
    const std::vector<UpdateItem>& items = m_newManifest.Items();
    long long sum = 0;
    for (const UpdateItem& item : items)
        if (item.needsUpdate) sum += std::max(item.size, 0);
    HWND bar = m_pProgress ? m_pProgress->Bar().GetHwnd() : nullptr;
    // Kilobytes as a 32-bit range: a release past 64 MB must not wrap.
    if (bar) ::SendMessageW(bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(sum / 1024));
    m_updateFetch.SetRunningTotal(0);
    // The bar moves in steps of at least 32 KB and at most twenty times a
    // second: every step repaints the bar and the box's status line, and
    // more would cost more than the download without looking any smoother.
    // The steps go to the bar's thread in order, like any sent message, but
    // the download does not stop to wait until each has been drawn; the sent
    // message at the end comes after all of them.
    auto lastShown = std::make_shared<long>(-1);
    auto lastTick = std::make_shared<ULONGLONG>(0);
    m_updateFetch.SetProgressSink([bar, lastShown, lastTick](long total) {
        const long kilobytes = total / 1024;
        if (!bar || (kilobytes >= *lastShown && kilobytes - *lastShown < 32)) return;
        const ULONGLONG now = ::GetTickCount64();
        if (kilobytes >= *lastShown && now - *lastTick < kProgressStepMs) return;
        *lastShown = kilobytes;
        *lastTick = now;
        ::SendNotifyMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(kilobytes), 0);
    });

    for (const UpdateItem& item : items) {
        if (!item.needsUpdate) continue;
        const std::wstring staging = ItemStaging(item);
        bool done = false;
        for (int attempt = 0; attempt < 5 && !done && !m_updateFetch.Cancelled(); ++attempt) {
            long received = 0;
            // A body longer than the manifest says is cut off after one
            // byte too many: the wrong size shows without filling the disk.
            const long long limit = static_cast<long long>(std::max(item.size, 0)) + 1;
            const bool ok = DownloadFile(m_updateFetch, item.url, staging, received, limit);
            // In a signed build a file whose hash is not the signed manifest's
            // counts as the wrong size: fetched again, then the update fails.
            if (ok && received == item.size && ItemMatchesHash(staging, item.sha256)) {
                done = true;
            } else {
                m_updateFetch.SetRunningTotal(m_updateFetch.RunningTotal() - received);
            }
        }
        if (!done) {
            ::DeleteFileW(staging.c_str());
            // Stopped half way (the launcher closes): nothing failed, and the
            // manifests stay for the next start to find the same update.
            if (m_updateFetch.Cancelled()) return false;
            ::DeleteFileW(m_strLocalManifest.c_str());
            ::DeleteFileW(StagedManifest().c_str());
            return false;
        }
    }
    // The last steps may have been skipped: show the whole.
    if (bar) ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(m_updateFetch.RunningTotal() / 1024), 0);
    return true;
}

bool CUpdateService::InstallItems() {
    const UpdateItem* launcher = nullptr;
    for (const UpdateItem& item : m_newManifest.Items()) {
        if (!item.needsUpdate) continue;
        CreateFolderChain(m_strProgramFolder + TextToWide(item.savepath));
        const std::wstring staging = ItemStaging(item);
        const std::wstring target = ItemTarget(item);
        if (Upper(staging).find(L"VEXABOX.EXE") != std::wstring::npos) {
            launcher = &item;  // replaced last, by a copy of itself
            continue;
        }
        // The staging file goes into place whole, and is gone from "update\"
        // afterwards. On one volume that is a rename rather than writing every
        // byte a second time; across volumes the system copies and deletes.
        // A target in use refuses either way.
        while (!::MoveFileExW(staging.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
            const std::wstring question = target + L"\r\n当前文件可能打开正在使用,请关闭文件并点击重试!";
            if (Ask(question.c_str(), L"警告!", MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) {
                ::DeleteFileW(staging.c_str());
                Ask(L"升级没有成功，有可能程序不能正常使用。请尽快正常升级！", L"提示", MB_OK | MB_ICONINFORMATION);
                return false;
            }
        }
        if (item.autorun) {
            const std::wstring param = TextToWide(item.param);
            SHELLEXECUTEINFOW run{};
            run.cbSize = sizeof(run);
            run.fMask = SEE_MASK_NOCLOSEPROCESS;
            run.lpFile = target.c_str();
            run.lpParameters = param.c_str();
            run.nShow = SW_SHOWNORMAL;
            if (::ShellExecuteExW(&run) && run.hProcess) ::CloseHandle(run.hProcess);
        }
    }
    if (!launcher) {
        // Everything is in place: the new manifest now describes the folder.
        CommitStagedManifest(m_strProgramFolder);
        return true;
    }

    // The copy that replaces the launcher also puts the new manifest in
    // place once the launcher is written; if it never gets there, the old
    // manifest brings the same update again at the next start.
    const std::wstring staging = ItemStaging(*launcher);
    std::wstring commandLine = L"-c:\"" + ItemTarget(*launcher) + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(staging.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
        ::TerminateProcess(::GetCurrentProcess(), 0);
        return false;
    }
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    Trace(L"创建临时进程成功！带参数如下：");
    Trace(commandLine.c_str());
    ::SendMessageW(MainWindow(), WM_CLOSE, 0, 0);
    return true;
}

// --- window-thread handlers ------------------------------------------------------------

void CUpdateService::OnArmProgress() {
    if (m_hTileList) SetWindowTimer(m_hTileList, kTimerShowProgress, 10);
}

void CUpdateService::OnShowProgress() {
    KillWindowTimer(m_hTileList, kTimerShowProgress);
    // The downloads may have ended before the timer came round.
    if (!m_bUpdating || !m_pProgress || !m_pProgress->IsWindow()) return;
    ::ShowWindow(m_pProgress->GetHwnd(), SW_SHOWNOACTIVATE);
    m_pProgress->Bar().SetPos(0);
    ::SendMessageW(MainWindow(), WM_SERVICE_SHOWPROGRESS, 0, 0);
}

void CUpdateService::OnEndProgress() {
    // Whatever the timer was about to do, the strip goes now and stays gone.
    if (m_hTileList) KillWindowTimer(m_hTileList, kTimerShowProgress);
    if (m_pProgress && m_pProgress->IsWindow()) ::SendMessageW(m_pProgress->GetHwnd(), WM_CLOSE, 0, 0);
}

void CUpdateService::Shutdown() {
    m_bClosing = true;
    // Cancelling closes the workers' internet handles, so blocked reads
    // return; the threads still send to this thread while they leave.
    m_checkFetch.Cancel();
    m_updateFetch.Cancel();
    if (!m_pCheckVersion.StopPumpingSent(kWorkerStopWait)) Trace(L"强制结束m_pCheckVersion");
    if (!m_updateThread.StopPumpingSent(kWorkerStopWait)) Trace(L"强制结束update");
}

}  // namespace vexa
