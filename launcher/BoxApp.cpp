#include "BoxApp.h"

#include "framework/ModulePath.h"
#include "launcher/BoxMainDlg.h"
#include "launcher/LaunchRules.h"
#include "service/UpdateService.h"

namespace vexa {

int CBoxApp::Run() {
    // The common controls and OLE are set up by the box once it is on the
    // screen (CBoxMainDlg::FinishStart): nothing before needs them, and
    // their libraries are loaded only then.
    const BoxCommandLine options = ParseBoxCommandLine(::GetCommandLineW());
    for (const std::wstring& path : options.deleteTargets) DeleteWithRetries(path);

    bool run = true;
    if (!options.replaceTarget.empty()) {
        // Only returns when the copy never succeeded: run without the lock,
        // so the launcher started later is not kept out by this process.
        HandOff(options.replaceTarget);
    } else if (!TakeSingleInstanceLock()) {
        ActivateRunningLauncher();
        run = false;
    }
    if (run) {
        CBoxMainDlg dialog;
        dialog.SetFeedStartDelay(m_feedStartDelayMs);
        dialog.DoModal(nullptr);
    }
    ExitInstance();
    return 0;
}

void CBoxApp::ExitInstance() {
    if (m_mutex) {
        ::ReleaseMutex(m_mutex.get());
        m_mutex.reset();
    }
}

bool CBoxApp::WaitForLauncherToClose(DWORD ms) {
    const ULONGLONG deadline = ::GetTickCount64() + ms;
    for (;;) {
        UniqueHandle mutex(::OpenMutexW(SYNCHRONIZE, FALSE, L"vexabox"));
        if (!mutex) return true;
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(100);
    }
}

bool CBoxApp::HandOff(const std::wstring& target) {
    const std::wstring self = GetModuleFilePath();
    // The launcher that started us is still closing (its workers stop, its
    // windows go) and holds the "vexabox" lock until it has gone. Started
    // before that, the new launcher would find the lock, take the old one
    // for a running launcher and exit, leaving none at all.
    WaitForLauncherToClose(kHandOffCloseWaitMs);
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (::CopyFileW(self.c_str(), target.c_str(), FALSE)) {
            // The launcher is in place: the manifest of its update now
            // describes the folder.
            const size_t slash = target.find_last_of(L'\\');
            if (slash != std::wstring::npos) CommitStagedManifest(target.substr(0, slash + 1));
            STARTUPINFOW si{};
            si.cb = sizeof(si);
            PROCESS_INFORMATION pi{};
            if (::CreateProcessW(target.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
                ::CloseHandle(pi.hThread);
                ::CloseHandle(pi.hProcess);
                ::ExitProcess(0);
            }
            ::TerminateProcess(::GetCurrentProcess(), 0);
        }
        ::Sleep(100);  // the old launcher is still exiting and holds the file
    }
    return false;
}

bool CBoxApp::DeleteWithRetries(const std::wstring& path) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (::DeleteFileW(path.c_str())) {
            DWORD_PTR ignored = 0;
            ::SendMessageTimeoutW(HWND_BROADCAST, WM_WININICHANGE, 0, 0, SMTO_ABORTIFHUNG, 1000, &ignored);
            return true;
        }
        ::Sleep(10);
    }
    return false;
}

bool CBoxApp::TakeSingleInstanceLock() {
    for (int attempt = 0; attempt < 5; ++attempt) {
        UniqueHandle mutex(::CreateMutexW(nullptr, FALSE, L"vexabox"));
        if (mutex && ::GetLastError() != ERROR_ALREADY_EXISTS) {
            m_mutex = std::move(mutex);
            return true;
        }
        mutex.reset();
        ::Sleep(100);  // an old launcher may be exiting
    }
    return false;
}

namespace {

BOOL CALLBACK FindMarkedWindow(HWND hwnd, LPARAM param) {
    if (!::GetPropW(hwnd, L"vexabox")) return TRUE;
    *reinterpret_cast<HWND*>(param) = hwnd;
    return FALSE;
}

}  // namespace

bool CBoxApp::ActivateRunningLauncher() {
    // EnumWindows walks the top-level windows in Z order.
    HWND found = nullptr;
    ::EnumWindows(FindMarkedWindow, reinterpret_cast<LPARAM>(&found));
    if (!found) return false;
    ::ShowWindow(found, SW_RESTORE);
    ::SetForegroundWindow(found);
    ::SetForegroundWindow(::GetLastActivePopup(found));
    return true;
}

}  // namespace vexa
