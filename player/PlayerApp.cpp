// The player's start-up: argument, control registration, main window.
#include "player/PlayerApp.h"

#include "framework/ComPtr.h"
#include "framework/MessageBox.h"
#include "framework/ModulePath.h"
#include "framework/Trace.h"
#include "player/PlayerDlg.h"
#include "player/PlayerRules.h"

#include <shellapi.h>

namespace vexa {

namespace {

// The player control's class.
constexpr CLSID kZepPlayerClass = {0xC728DAB8, 0xFDF5, 0x4CD7, {0x89, 0xDD, 0x87, 0x9D, 0x25, 0x79, 0x4C, 0x77}};
constexpr wchar_t kRegistrationProgram[] = L"VEXAPlayerOcxReg.exe";

}  // namespace

bool CPlayerApp::IsControlRegistered() {
    ComInit com;
    ComPtr<IUnknown> control;
    return SUCCEEDED(::CoCreateInstance(kZepPlayerClass, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                        IID_IUnknown, control.put_void()));
}

DWORD CPlayerApp::RunAndWait(const std::wstring& program, DWORD timeoutMs) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpFile = program.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&info) || !info.hProcess) return static_cast<DWORD>(-1);
    UniqueHandle process(info.hProcess);
    // No window exists yet: nothing waits for this thread's messages.
    ::WaitForSingleObject(process.get(), timeoutMs);
    DWORD code = static_cast<DWORD>(-1);
    if (!::GetExitCodeProcess(process.get(), &code)) return static_cast<DWORD>(-1);
    return code;
}

int CPlayerApp::Run() {
    std::wstring argument;
    try {
        argument = CommandLineToken(::GetCommandLineW(), 2);
    } catch (...) {
        ::OutputDebugStringW(L"解析命令行参数出错");
    }
    if (argument.empty()) {
        ShowMessage(nullptr, L"不允许用这种方式打开");
        return 0;
    }

    if (!IsControlRegistered()) {
        const std::wstring program = GetModulePath() + kRegistrationProgram;
        if (!FileExists(program)) {
            ShowMessage(nullptr, L"请下载VEXAPlayerOcxReg.exe进行注册");
            return 0;
        }
        RunAndWait(program);
        if (!IsControlRegistered()) {
            ShowMessage(nullptr, L"The VEXAZepPlayer.ocx \n have not been registed!");
            return 0;
        }
    }

    // The hosted controls live in this thread's apartment for the whole run.
    OleInit ole;
    ole.Start();
    CPlayerDlg dialog;
    dialog.DoModal(nullptr);
    return dialog.ExitCode();
}

}  // namespace vexa
