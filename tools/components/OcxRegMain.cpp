// "VEXAPlayerOcxReg.exe": registers the player control "VEXAPlayer.ocx" that
// lies in the same folder by loading it and calling its DllRegisterServer,
// without any window or message. Exit code: 0 registered; 1 the control
// refused (or this is the always-failing build the tests use, which touches
// nothing); 2 the control is missing or cannot be loaded; 3 it has no
// DllRegisterServer.
#include "framework/ComPtr.h"
#include "framework/Handles.h"
#include "framework/ModulePath.h"

#include <objbase.h>

namespace {

constexpr wchar_t kControlName[] = L"VEXAPlayer.ocx";

enum ExitCode : int { kRegistered = 0, kRefused = 1, kNotLoaded = 2, kNoEntry = 3 };

#ifndef VEXA_REGISTRAR_ALWAYS_FAILS
using RegisterFn = HRESULT(STDAPICALLTYPE*)();

int RegisterControl() {
    const std::wstring folder = vexa::GetModulePath();
    if (folder.empty()) return kNotLoaded;
    const std::wstring path = folder + kControlName;
    // The control's own dependencies are looked up beside it.
    vexa::UniqueModule control(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!control) return kNotLoaded;
    const auto registerServer =
        reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(::GetProcAddress(control.get(), "DllRegisterServer")));
    if (!registerServer) return kNoEntry;
    // Controls may expect COM in the thread that registers them.
    vexa::ComInit com;
    return SUCCEEDED(registerServer()) ? kRegistered : kRefused;
}
#endif

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
#ifdef VEXA_REGISTRAR_ALWAYS_FAILS
    // The tests' build counts its runs: one line each in the file that
    // VEXA_REGISTRAR_LOG names.
    wchar_t log[MAX_PATH] = {};
    if (::GetEnvironmentVariableW(L"VEXA_REGISTRAR_LOG", log, MAX_PATH) - 1 < MAX_PATH - 1) {
        vexa::UniqueFile file(::CreateFileW(log, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (file) ::WriteFile(file.get(), "run\r\n", 5, &written, nullptr);
    }
    return kRefused;
#else
    return RegisterControl();
#endif
}
