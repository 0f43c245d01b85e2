// COM self-registration of the installed files and the scheme values.
#include "setup/Registration.h"

#include "framework/Handles.h"
#include "framework/Text.h"
#include "setup/InstallerText.h"
#include "setup/resource.h"

#include <objbase.h>

#include <cwchar>
#include <string>

namespace vexa {
namespace {

using RegisterFn = HRESULT(STDAPICALLTYPE*)();

// Writes to the standard output when the program has one (a window program
// started from a console or with redirected handles).
void WriteToConsole(const std::wstring& text) {
    // GetStdHandle gives null when the process has no standard output and INVALID_HANDLE_VALUE
    // when the call fails; in either case the text is dropped without an error.
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out || out == INVALID_HANDLE_VALUE) return;
    // The text goes out as the ANSI bytes made by WideToAnsi, so a console or a redirected file
    // receives narrow characters, not UTF-16.
    const std::string bytes = WideToAnsi(text);
    DWORD written = 0;
    ::WriteFile(out, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Keeps COM initialised on the calling thread for one scope. CoUninitialize runs only when
// CoInitialize succeeded, and S_FALSE (already initialised) counts as success, so every successful
// call is matched by one release.
class ComScope {
public:
    ComScope() noexcept : m_hr(::CoInitialize(nullptr)) {}
    ~ComScope() { if (SUCCEEDED(m_hr)) ::CoUninitialize(); }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_hr;
};

}  // namespace

HRESULT registerServer(const std::wstring& path, bool unregister) {
    // Declared before the module, so the library is freed first and CoUninitialize runs last,
    // because locals are destroyed in reverse order.
    ComScope com;
    // LOAD_WITH_ALTERED_SEARCH_PATH makes the library's own folder the first place searched for
    // its dependencies when the path is absolute.
    UniqueModule library(::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!library) return HRESULT_FROM_WIN32(::GetLastError());
    // The export takes no arguments, and its HRESULT comes back unchanged; Install compares it
    // against S_OK.
    auto entry = reinterpret_cast<RegisterFn>(reinterpret_cast<void*>(
        ::GetProcAddress(library.get(), unregister ? "DllUnregisterServer" : "DllRegisterServer")));
    if (!entry) return HRESULT_FROM_WIN32(::GetLastError());
    return entry();
}

void reportStatus(HWND window, HRESULT status) {
    wchar_t prefix[256] = {};
    ::LoadStringW(::GetModuleHandleW(nullptr), IDS_REGISTER_ERROR, prefix, 256);
    WriteToConsole(prefix);

    wchar_t* message = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
    // A zero length means the system has no text for this status, so the number branch below runs
    // instead.
    if (length && message) {
        // Copied before LocalFree because FormatMessage allocated the buffer and the text is
        // needed after it is freed.
        const std::wstring text(message, length);
        ::LocalFree(message);
        WriteToConsole(text);
        ::MessageBoxW(window, text.c_str(), kInstallerCaption, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (message) ::LocalFree(message);
    wchar_t number[16] = {};
    // Only the low 16 bits are printed: for example, 0x80070002 prints as "2 ".
    std::swprintf(number, 16, L"%hu ", static_cast<unsigned short>(status));
    ::MessageBoxW(window, number, kInstallerCaption, MB_OK | MB_ICONERROR);
    WriteToConsole(number);
}

void WriteSchemeValues() {
    UniqueKey classes;
    ::RegCreateKeyExW(HKEY_CLASSES_ROOT, kSchemeClassKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, classes.put(),
                      nullptr);
    if (classes) {
        // 38 characters, without a terminating zero. The system counts the
        // zero in anyway when one follows the data, so a non-zero character
        // follows it here.
        std::wstring data = kSourceFilterClassId;
        // Measured before the space is appended, so the stored value covers the class id alone (76
        // bytes) and the space only follows the data in memory.
        const DWORD bytes = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        data += L' ';
        ::RegSetValueExW(classes.get(), kSchemeFilterValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                         bytes);
    }
    UniqueKey player;
    ::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kSchemePlayerKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, player.put(),
                      nullptr);
    if (player) {
        // Copied into a local DWORD because RegSetValueExW needs the address of the data.
        const DWORD runtime = kSchemeRuntime;
        ::RegSetValueExW(player.get(), kSchemeRuntimeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&runtime),
                         sizeof(runtime));
    }
}

}  // namespace vexa
