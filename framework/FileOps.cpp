#include "FileOps.h"

#include "framework/Handles.h"

namespace vexa {

bool CreateFolderChain(const std::wstring& path) {
    std::wstring folder = path;
    for (wchar_t& c : folder)
        if (c == L'/') c = L'\\';
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    if (folder.empty()) return false;
    // Walk from the first level down; existing levels (and the drive or
    // share root, which cannot be created) are simply passed.
    size_t pos = folder.find(L'\\');
    for (;;) {
        const std::wstring level = folder.substr(0, pos);
        if (!level.empty() && level.back() != L':') ::CreateDirectoryW(level.c_str(), nullptr);
        if (pos == std::wstring::npos) break;
        pos = folder.find(L'\\', pos + 1);
    }
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteTree(const std::wstring& folderPath) {
    std::wstring folder = folderPath;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    if (folder.empty()) return false;
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                DeleteTree(path);
            } else {
                ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                ::DeleteFileW(path.c_str());
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    ::RemoveDirectoryW(folder.c_str());
    return ::GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
}

std::string ReadFileHead(const std::wstring& path, size_t limit) {
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return {};
    std::string head(limit, '\0');
    DWORD got = 0;
    if (!::ReadFile(file.get(), &head[0], static_cast<DWORD>(limit), &got, nullptr)) return {};
    head.resize(got);
    return head;
}

}  // namespace vexa
