// A stand-in for the programs the launcher starts (the Flash projector, the
// uninstaller, the live player): it appends its own full path, its whole
// command line and its current folder, one line each, to "standin.log" in
// its own folder (UTF-16LE with a byte-order mark), then exits with 0.

#include "framework/Handles.h"
#include "framework/ModulePath.h"

#include <string>

namespace {

std::wstring CurrentFolder() {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return {};
    std::wstring folder(size, L'\0');
    const DWORD n = ::GetCurrentDirectoryW(size, &folder[0]);
    folder.resize(n < size ? n : 0);
    return folder;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const std::wstring self = vexa::GetModuleFilePath();
    const size_t slash = self.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return 0;
    const std::wstring logPath = self.substr(0, slash + 1) + L"standin.log";

    const std::wstring record = self + L"\r\n" + ::GetCommandLineW() + L"\r\n" + CurrentFolder() + L"\r\n";

    // Append-only access keeps the three lines of one run together even when
    // several stand-ins write at once.
    vexa::UniqueFile log(::CreateFileW(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!log) return 0;
    std::wstring bytes;
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(log.get(), &size) && size.QuadPart == 0) bytes = L"\xFEFF";
    bytes += record;
    DWORD written = 0;
    ::WriteFile(log.get(), bytes.data(), static_cast<DWORD>(bytes.size() * sizeof(wchar_t)), &written, nullptr);
    return 0;
}
