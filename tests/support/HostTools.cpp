#include "HostTools.h"

#include <windows.h>

namespace vexa::test {

std::string HostFileName(const std::wstring& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
    if (!unixName) return std::string();
    char* name = unixName(path.c_str());
    if (!name) return std::string();
    std::string result(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

bool StartHostProgram(const std::wstring& program, const std::string& commandLine, unsigned long waitMs) {
    std::wstring wide(commandLine.begin(), commandLine.end());  // host names of test files are ASCII
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessW(program.c_str(), &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    // Wine starts a host program without a process handle, and leaves the
    // rest of the structure as it pleases: hThread then holds a stray value
    // that may be a handle of this process's own (closing it would close,
    // say, a thread handle of the test). Only a real process's handles are
    // waited on and closed.
    if (!pi.hProcess) return true;
    ::WaitForSingleObject(pi.hProcess, waitMs);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return true;
}

bool SignWithHostOpenssl(const std::wstring& file, const std::wstring& privateKey, const std::wstring& signature,
                         size_t signatureBytes) {
    const std::string in = HostFileName(file);
    const std::string key = HostFileName(privateKey);
    const std::wstring staging = signature + L".part";
    const std::string out = HostFileName(staging);
    if (in.empty() || key.empty() || out.empty()) return false;
    ::DeleteFileW(staging.c_str());
    const std::string command = "/usr/bin/openssl dgst -sha256 -sign \"" + key + "\" -out \"" + out + "\" \"" + in + "\"";
    if (!StartHostProgram(L"Z:\\usr\\bin\\openssl", command, 20000)) return false;
    // The signature counts once it is all there.
    const ULONGLONG deadline = ::GetTickCount64() + 20000;
    for (;;) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (::GetFileAttributesExW(staging.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeHigh == 0 &&
            data.nFileSizeLow == signatureBytes)
            break;
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(20);
    }
    return ::MoveFileExW(staging.c_str(), signature.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
}

}  // namespace vexa::test
