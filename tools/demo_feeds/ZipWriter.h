// Writing a ZIP archive in memory with minizip: the channel package of the
// content server. Portable: no Windows header; names stay bytes as given.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexa {

struct ZipSourceEntry {
    std::string name;  // stored as given (no UTF-8 flag): keep it ASCII
    std::vector<unsigned char> bytes;
};

// The date and time every entry carries, in the archive's own date fields
// (years 1980 to 2107); the publisher gives UTC.
struct ZipStamp {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
};

// Largest entry written: the archive keeps 32-bit sizes.
constexpr size_t kMaxZipSourceEntry = 64u * 1024u * 1024u;

// Deflates every entry, in order, into a new archive in `out`. False (and
// `out` empty) for an empty or duplicate name, an entry above the limit, a
// stamp outside the range, or any failure of the writer.
bool WriteZipArchive(const std::vector<ZipSourceEntry>& entries, const ZipStamp& stamp,
                     std::vector<unsigned char>& out);

}  // namespace vexa
