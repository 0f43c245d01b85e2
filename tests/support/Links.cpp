#include "Links.h"

#include "HostTools.h"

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
    const std::string from = HostFileName(target);
    // The link does not exist yet: name its folder and append its own name.
    const size_t slash = link.find_last_of(L'\\');
    const std::string folder = slash == std::wstring::npos ? std::string() : HostFileName(link.substr(0, slash));
    if (from.empty() || folder.empty()) return false;
    std::string command = "/bin/ln -s \"" + from + "\" \"" + folder + "/";
    for (wchar_t c : link.substr(slash + 1)) command += static_cast<char>(c);  // test names are ASCII
    command += "\"";
    if (!StartHostProgram(L"Z:\\bin\\ln", command, 10000)) return false;
    // The link itself is what counts.
    bool made = false;
    const ULONGLONG deadline = ::GetTickCount64() + 10000;
    while (!(made = IsLink(link)) && ::GetTickCount64() < deadline) ::Sleep(20);
    return made;
}

}  // namespace

bool MakeDirectoryLink(const std::wstring& link, const std::wstring& target) {
    if (MakeJunction(link, target)) return true;
    if (::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsLink(link)) return true;
    return MakeHostLink(link, target);
}

}  // namespace vexa::test
