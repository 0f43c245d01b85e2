// File-system helpers: folder chains, whole-tree removal and
// the head of a file.
#pragma once

#include <string>

namespace vexa {

// Creates every missing folder of `path` (forward slashes count as
// backslashes); true when the whole chain exists afterwards.
bool CreateFolderChain(const std::wstring& path);
// Removes `folder` with everything below it; true when it is gone.
bool DeleteTree(const std::wstring& folder);
// Up to `limit` bytes from the start of the file; empty when it cannot be read.
std::string ReadFileHead(const std::wstring& path, size_t limit);

}  // namespace vexa
