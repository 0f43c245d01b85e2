#include "Links.h"

#include "framework/Handles.h"

#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <vector>

namespace vexa::test {
namespace {

bool IsLink(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// A mount point, laid out by hand as REPARSE_DATA_BUFFER.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!::CreateDirectoryW(link.c_str(), nullptr)) return false;
    UniqueFile folder(::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    bool made = false;
    if (folder) {
        const std::wstring substitute = L"\\??\\" + target;
        const USHORT substituteBytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
        const USHORT printBytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
        std::vector<BYTE> buffer(16 + substituteBytes + 2 + printBytes + 2, 0);
        auto put16 = [&](size_t at, USHORT v) { std::memcpy(&buffer[at], &v, 2); };
        const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
        std::memcpy(&buffer[0], &tag, 4);
        put16(4, static_cast<USHORT>(buffer.size() - 8));
        put16(8, 0);
        put16(10, substituteBytes);
        put16(12, static_cast<USHORT>(substituteBytes + 2));
        put16(14, printBytes);
        std::memcpy(&buffer[16], substitute.data(), substituteBytes);
        std::memcpy(&buffer[16 + substituteBytes + 2], target.data(), printBytes);
        DWORD returned = 0;
        made = ::DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                                 static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr) != FALSE;
    }
    folder.reset();
    if (!made) ::RemoveDirectoryW(link.c_str());
    return made && IsLink(link);
}

// Under Wine: the host's ln, started like any program (Wine runs host
// programs), on the host names of the two paths.
bool MakeHostLink(const std::wstring& link, const std::wstring& target) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "wine_get_unix_file_name")));
    if (!unixName) return false;
    char* from = unixName(target.c_str());
    // The link does not exist yet: name its folder and append its own name.
    const size_t slash = link.find_last_of(L'\\');
    char* folder = slash == std::wstring::npos ? nullptr : unixName(link.substr(0, slash).c_str());
    bool made = false;
    if (from && folder) {
        // Wine hands the arguments over split as Windows splits them.
        std::string command = "/bin/ln -s \"" + std::string(from) + "\" \"" + std::string(folder) + "/";
        for (wchar_t c : link.substr(slash + 1)) command += static_cast<char>(c);  // test names are ASCII
        command += "\"";
        std::wstring wide(command.begin(), command.end());
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        if (::CreateProcessW(L"Z:\\bin\\ln", &wide[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            // Wine may report a host program ended before it has run to its
            // end: the link itself is what counts.
            ::WaitForSingleObject(pi.hProcess, 10000);
            ::CloseHandle(pi.hThread);
            ::CloseHandle(pi.hProcess);
            const ULONGLONG deadline = ::GetTickCount64() + 10000;
            while (!(made = IsLink(link)) && ::GetTickCount64() < deadline) ::Sleep(20);
        }
    }
    HANDLE heap = ::GetProcessHeap();
    if (from) ::HeapFree(heap, 0, from);
    if (folder) ::HeapFree(heap, 0, folder);
    return made;
}

}  // namespace

bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target) {
    if (MakeJunction(link, target)) return true;
    if (::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsLink(link)) return true;
    return MakeHostLink(link, target);
}

}  // namespace vexa::test
