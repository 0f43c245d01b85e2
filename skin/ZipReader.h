// Reading ZIP archives held in memory (the skin package and the channel
// package). Portable: no Windows header; names stay bytes as stored.
//
// Nothing read from an archive is trusted: an entry larger than the caller's
// limit is refused before anything is allocated, and an entry must inflate
// to exactly its recorded size with a matching CRC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vexa {

struct ZipEntryName {
    std::string bytes;  // as stored in the archive
    bool utf8 = false;  // general-purpose flag bit 11: the name is UTF-8
};

class CZipReader {
public:
    // No picture or channel file comes near this; larger entries are damage.
    static constexpr size_t kDefaultEntryLimit = 32u * 1024u * 1024u;
    // Longest entry name read; longer names never match.
    static constexpr size_t kMaxNameLength = 259;

    CZipReader();
    ~CZipReader();
    CZipReader(const CZipReader&) = delete;
    CZipReader& operator=(const CZipReader&) = delete;

    // Opens an archive from its bytes (kept by the reader); false when the
    // bytes are not a readable archive.
    bool Open(std::vector<unsigned char> bytes);
    void Close();
    bool IsOpen() const { return m_zip != nullptr; }

    // Makes the first entry (in archive order) for which `match` is true the
    // current entry.
    bool FindEntry(const std::function<bool(const ZipEntryName&)>& match);
    // FindEntry by name, ignoring the case of ASCII letters.
    bool FindEntryNoCase(const std::string& name);

    // Reads the whole current entry. False (and `out` empty) when its
    // recorded size exceeds `limit`, when it is damaged, or when it does not
    // inflate to exactly its recorded size with the recorded CRC.
    bool ReadCurrent(std::vector<unsigned char>& out, size_t limit = kDefaultEntryLimit);

    // The in-memory stream minizip reads through (public for its callbacks).
    struct Stream {
        std::vector<unsigned char> bytes;
        size_t position = 0;
    };

private:
    Stream m_stream;
    void* m_zip = nullptr;
};

// ASCII-only case-insensitive equality of two byte names.
bool EqualsNoCaseAscii(const std::string& a, const std::string& b);

}  // namespace vexa
