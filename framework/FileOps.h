// File-system helpers: folder chains, whole-tree removal, the head of a
// file, and checked writing: a file counts as written only when every
// write, the flush and the close succeeded.
#pragma once

#include "framework/Handles.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vexa {

// Creates every missing folder of `path` (forward slashes count as
// backslashes); true when the whole chain exists afterwards.
bool CreateFolderChain(const std::wstring& path);
// Removes `folder` with everything below it; true when it is gone. Links
// (junctions, symbolic links, any reparse point) are removed as links: what
// they point to is never entered or touched.
bool DeleteTree(const std::wstring& folder);
// Up to `limit` bytes from the start of the file; empty when it cannot be read.
std::string ReadFileHead(const std::wstring& path, size_t limit);


// Writes a new file through one buffer. Nothing counts until Close() has
// reported success: a failed write, flush or close makes it false.
class CFileWriter {
public:
    explicit CFileWriter(size_t bufferBytes = 256 * 1024);
    ~CFileWriter();
    CFileWriter(const CFileWriter&) = delete;
    CFileWriter& operator=(const CFileWriter&) = delete;

    // Creates (or truncates) the file; false when it cannot be created.
    bool Create(const std::wstring& path);
    bool Write(const void* data, size_t size);
    // Writes out the buffer, optionally asks the system to put the data on
    // the disk, and closes the file. True only when everything succeeded.
    bool Close(bool flushToDisk = false);
    bool IsOpen() const { return static_cast<bool>(m_file); }

private:
    bool Drain();

    UniqueFile m_file;
    std::unique_ptr<char[]> m_buffer;  // not cleared: only what was written is used
    size_t m_capacity;
    size_t m_used = 0;
    bool m_failed = false;
};

// Writes `bytes` as the whole content of `path`, flushed to the disk.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes);
// Puts `from` in the place of `to` in one step (replacing it), written
// through to the disk; false when the move failed and `to` is unchanged.
bool ReplaceWithFile(const std::wstring& from, const std::wstring& to);

}  // namespace vexa
