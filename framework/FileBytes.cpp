/*
 * Reads a whole file into a buffer sized from its length, refusing files over `limit`, then fills
 * the buffer in chunks. `out` is cleared first and replaced only on success, so every failure
 * leaves it empty.
 */
#include "FileBytes.h"

#include "Handles.h"

#include <algorithm>

namespace vexa {

bool ReadFileBytes(const std::wstring& path, std::vector<unsigned char>& out, size_t limit) {
    out.clear();
    if (path.empty()) return false;
    UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0 ||
        static_cast<unsigned long long>(size.QuadPart) > limit)
        return false;
    std::vector<unsigned char> data(static_cast<size_t>(size.QuadPart));
    size_t total = 0;
    while (total < data.size()) {
        DWORD got = 0;
        // Each read asks for at most 1 MiB (1u << 20), so the count always fits the DWORD ReadFile
        // takes.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(data.size() - total, 1u << 20));
        if (!::ReadFile(file.get(), data.data() + total, want, &got, nullptr)) return false;
        if (got == 0) break;
        total += got;
    }
    // A file that shrank after its size was taken ends the loop at got == 0 and fails here.
    if (total != data.size()) return false;
    out = std::move(data);
    return true;
}

}  // namespace vexa
