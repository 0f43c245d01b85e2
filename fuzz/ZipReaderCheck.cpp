// The archive reader on arbitrary bytes: open from memory, walk every entry
// name, read the first entries twice.
#include "fuzz/FuzzCheck.h"
#include "skin/ZipReader.h"

namespace vexa::fuzz {
namespace {

// Entries larger than this are refused before anything is allocated; the
// default limit would let every lying header cost 32 MB of zeroed memory
// and slow the search to a crawl without reaching any other code.
constexpr size_t kReadLimit = 1u << 20;
// Entries read per input; finding the n-th entry walks n names.
constexpr size_t kMaxEntriesRead = 16;

}  // namespace

std::string CheckZipReader(const unsigned char* data, size_t size) {
    CZipReader zip;
    if (!zip.Open(std::vector<unsigned char>(data, data + size)))
        return zip.IsOpen() ? "Open failed but the reader is open" : "";

    std::vector<std::string> names;
    zip.FindEntry([&names](const ZipEntryName& name) {
        names.push_back(name.bytes);
        return false;
    });
    for (const std::string& name : names) {
        if (name.size() > CZipReader::kMaxNameLength) return "an entry name is longer than the longest name read";
    }

    for (size_t k = 0; k < names.size() && k < kMaxEntriesRead; ++k) {
        size_t seen = 0;
        std::string found;
        const bool again = zip.FindEntry([&](const ZipEntryName& name) {
            found = name.bytes;
            return seen++ == k;
        });
        if (!again) return "an entry seen in the walk was not found again";
        if (found != names[k]) return "the walk gave a different name the second time";

        std::vector<unsigned char> first = {1}, second = {2};
        const bool read = zip.ReadCurrent(first, kReadLimit);
        if (!read && !first.empty()) return "a failed read left bytes behind";
        if (first.size() > kReadLimit) return "a read returned more than its limit";
        const bool reread = zip.ReadCurrent(second, kReadLimit);
        if (read != reread || first != second) return "reading the same entry twice gave different results";
    }

    // Names are compared without case; an entry found by its name must be
    // one that has it.
    if (!names.empty() && !zip.FindEntryNoCase(names.front())) return "the first entry is not found by its own name";

    zip.Close();
    if (zip.IsOpen()) return "the reader is still open after Close";
    std::vector<unsigned char> out = {1};
    if (zip.ReadCurrent(out) || !out.empty()) return "a closed reader read an entry";
    return {};
}

}  // namespace vexa::fuzz
