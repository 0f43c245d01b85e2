#include "FileOps.h"

#include <algorithm>
#include <cstring>

namespace vexa {

bool CreateFolderChain(const std::wstring& path) {
    std::wstring folder = path;
    for (wchar_t& c : folder)
        if (c == L'/') c = L'\\';
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    if (folder.empty()) return false;
    // Most calls find the whole chain there already: one look instead of a
    // creation attempt per level.
    const DWORD existing = ::GetFileAttributesW(folder.c_str());
    if (existing != INVALID_FILE_ATTRIBUTES && (existing & FILE_ATTRIBUTE_DIRECTORY)) return true;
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

namespace {

// A link is removed as itself: a directory link (junction or symbolic
// link) with RemoveDirectory, a file link with DeleteFile. Neither follows it.
bool RemoveLink(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && ::RemoveDirectoryW(path.c_str())) return true;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) && ::DeleteFileW(path.c_str())) return true;
    // The link itself, opened as such and marked for deletion: this also
    // removes the host symbolic links that Wine shows as reparse points and
    // refuses to remove by name.
    UniqueFile link(::CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
    if (!link) return false;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

void DeleteContents(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            RemoveLink(path, data.dwFileAttributes);
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            DeleteContents(path);
            ::RemoveDirectoryW(path.c_str());
        } else {
            ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
            ::DeleteFileW(path.c_str());
        }
    } while (::FindNextFileW(find, &data));
    ::FindClose(find);
}

}  // namespace

bool DeleteTree(const std::wstring& folderPath) {
    std::wstring folder = folderPath;
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    if (folder.empty()) return false;
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    // The folder itself may be a link: then only the link goes.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveLink(folder, attributes);
    } else {
        DeleteContents(folder);
        ::RemoveDirectoryW(folder.c_str());
    }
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


// --- checked writing -------------------------------------------------------------

CFileWriter::CFileWriter(size_t bufferBytes)
    : m_buffer(new char[std::max<size_t>(bufferBytes, 1)]), m_capacity(std::max<size_t>(bufferBytes, 1)) {}

CFileWriter::~CFileWriter() = default;

bool CFileWriter::Create(const std::wstring& path) {
    m_file.reset(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                               nullptr));
    m_used = 0;
    m_failed = !m_file;
    return !m_failed;
}

bool CFileWriter::Drain() {
    const char* data = m_buffer.get();
    while (m_used > 0 && !m_failed) {
        DWORD written = 0;
        if (!::WriteFile(m_file.get(), data, static_cast<DWORD>(m_used), &written, nullptr) || written == 0) {
            m_failed = true;
            break;
        }
        data += written;
        m_used -= written;
    }
    m_used = 0;
    return !m_failed;
}

bool CFileWriter::Write(const void* data, size_t size) {
    if (!m_file || m_failed) return false;
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const size_t take = std::min(size, m_capacity - m_used);
        std::memcpy(m_buffer.get() + m_used, bytes, take);
        m_used += take;
        bytes += take;
        size -= take;
        if (m_used == m_capacity && !Drain()) return false;
    }
    return true;
}

bool CFileWriter::Close(bool flushToDisk) {
    if (!m_file) return false;
    bool ok = Drain();
    if (ok && flushToDisk) ok = ::FlushFileBuffers(m_file.get()) != FALSE;
    // The close itself can report a failed delayed write.
    ok = ::CloseHandle(m_file.release()) != FALSE && ok;
    return ok;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    CFileWriter writer(std::min<size_t>(std::max<size_t>(bytes.size(), 1), 256 * 1024));
    return writer.Create(path) && writer.Write(bytes.data(), bytes.size()) && writer.Close(true);
}

bool ReplaceWithFile(const std::wstring& from, const std::wstring& to) {
    return ::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
}

}  // namespace vexa
