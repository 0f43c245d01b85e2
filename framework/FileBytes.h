// Whole-file reads for small files (pictures, packages), bounded in size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexa {

// Reads the whole file at `path`; false when it cannot be opened or read or
// is larger than `limit` bytes.
bool ReadFileBytes(const std::wstring& path, std::vector<unsigned char>& out, size_t limit);

}  // namespace vexa
