// Streams a zlib stream (header, deflate data, Adler-32 trailer) from one
// file into another through two small buffers. Portable; the installer opens
// its files with wide names and hands over the streams.
#pragma once

#include <cstdio>
#include <string>

namespace vexa {

// Size of the input and of the output buffer.
constexpr size_t kInflateBufferSize = 4096;

// Inflates source into destination, both open as binary streams, which stay
// open. 0 when the whole stream (trailer included) was read and written;
// -1 after a short write; otherwise the zlib status that stopped it
// (Z_BUF_ERROR for a stream that ends early, Z_DATA_ERROR for damaged data,
// Z_ERRNO when reading the source fails). Bytes after the end of the stream
// are left unread.
int inflateFile(std::FILE* source, std::FILE* destination);

// The same on files named by narrow paths; the destination is created or
// truncated. Z_ERRNO when either cannot be opened.
int inflateFile(const std::string& sourcePath, const std::string& destinationPath);

}  // namespace vexa
