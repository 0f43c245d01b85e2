// Registering the installed COM servers and the "vexa" URL scheme, and
// reporting a registration status to the user.
#pragma once

#include <windows.h>

#include <string>

namespace vexa {

// The source filter's class id as the scheme key stores it.
inline const wchar_t kSourceFilterClassId[] = L"{839BF696-ED63-4ce3-B8B9-8AF33ADCCF43}";
inline const wchar_t kSchemeClassKey[] = L"vexa";
inline const wchar_t kSchemeFilterValue[] = L"Source Filter";
inline const wchar_t kSchemePlayerKey[] = L"SOFTWARE\\Microsoft\\Multimedia\\WMPlayer\\Schemes\\vexa";
inline const wchar_t kSchemeRuntimeValue[] = L"Runtime";
constexpr DWORD kSchemeRuntime = 7;

// Calls DllRegisterServer (or DllUnregisterServer) of the library at
// `path` under its own COM initialisation. The export's result, or the
// system error of loading the library or finding the export as a status.
HRESULT registerServer(const std::wstring& path, bool unregister);

// Writes the console report of `status` and shows it in a message box
// owned by `window`: the system's text when it has one, else the number.
void reportStatus(HWND window, HRESULT status);

// The scheme values: the source filter's class under the classes root
// (first), the player's runtime under the local machine. Results ignored.
void WriteSchemeValues();

}  // namespace vexa
