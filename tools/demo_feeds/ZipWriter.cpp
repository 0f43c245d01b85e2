// minizip's writer over an in-memory stream: it writes the local header,
// the data, then seeks back to fill in the CRC and sizes, and ends with the
// central directory.
#include "tools/demo_feeds/ZipWriter.h"

#include <zip.h>

#include <algorithm>
#include <cstring>

namespace vexa {
namespace {

struct Stream {
    std::vector<unsigned char> bytes;
    size_t position = 0;
    bool failed = false;
};

voidpf ZCALLBACK MemOpen(voidpf opaque, const char*, int) { return opaque; }

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<Stream*>(stream);
    const size_t n = std::min<size_t>(s->bytes.size() - std::min(s->position, s->bytes.size()), size);
    if (n) std::memcpy(buf, s->bytes.data() + s->position, n);
    s->position += n;
    return static_cast<uLong>(n);
}

uLong ZCALLBACK MemWrite(voidpf, voidpf stream, const void* buf, uLong size) {
    auto* s = static_cast<Stream*>(stream);
    // The archive keeps 32-bit offsets; stay well inside them.
    if (size > kMaxZipSourceEntry * 2 || s->position > kMaxZipSourceEntry * 2) {
        s->failed = true;
        return 0;
    }
    if (s->position + size > s->bytes.size()) s->bytes.resize(s->position + size);
    if (size) std::memcpy(s->bytes.data() + s->position, buf, size);
    s->position += size;
    return size;
}

long ZCALLBACK MemTell(voidpf, voidpf stream) { return static_cast<long>(static_cast<Stream*>(stream)->position); }

long ZCALLBACK MemSeek(voidpf, voidpf stream, uLong offset, int origin) {
    auto* s = static_cast<Stream*>(stream);
    size_t base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
        case ZLIB_FILEFUNC_SEEK_END: base = s->bytes.size(); break;
        default: return -1;
    }
    if (base > s->bytes.size() || offset > s->bytes.size() - base) return -1;
    s->position = base + offset;
    return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf stream) { return static_cast<Stream*>(stream)->failed ? 1 : 0; }

bool IsStampInRange(const ZipStamp& t) {
    return t.year >= 1980 && t.year <= 2107 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
           t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

// Closes the archive on every path; Finish writes the central directory.
class CZipFile {
public:
    explicit CZipFile(zipFile file) : m_file(file) {}
    CZipFile(const CZipFile&) = delete;
    CZipFile& operator=(const CZipFile&) = delete;
    ~CZipFile() {
        if (m_file) zipClose(m_file, nullptr);
    }
    zipFile get() const { return m_file; }
    bool Finish() {
        const int rc = zipClose(m_file, nullptr);
        m_file = nullptr;
        return rc == ZIP_OK;
    }

private:
    zipFile m_file;
};

}  // namespace

bool WriteZipArchive(const std::vector<ZipSourceEntry>& entries, const ZipStamp& stamp,
                     std::vector<unsigned char>& out) {
    out.clear();
    if (!IsStampInRange(stamp)) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].name.empty() || entries[i].name.size() > 0xFFFF ||
            entries[i].name.find('\0') != std::string::npos || entries[i].bytes.size() > kMaxZipSourceEntry)
            return false;
        for (size_t k = 0; k < i; ++k) {
            if (entries[k].name == entries[i].name) return false;
        }
    }

    Stream stream;
    zlib_filefunc_def io{};
    io.zopen_file = MemOpen;
    io.zread_file = MemRead;
    io.zwrite_file = MemWrite;
    io.ztell_file = MemTell;
    io.zseek_file = MemSeek;
    io.zclose_file = MemClose;
    io.zerror_file = MemError;
    io.opaque = &stream;
    CZipFile zip(zipOpen2("memory", APPEND_STATUS_CREATE, nullptr, &io));
    if (!zip.get()) return false;

    zip_fileinfo info{};
    info.tmz_date.tm_year = stamp.year;
    info.tmz_date.tm_mon = stamp.month - 1;
    info.tmz_date.tm_mday = stamp.day;
    info.tmz_date.tm_hour = stamp.hour;
    info.tmz_date.tm_min = stamp.minute;
    info.tmz_date.tm_sec = stamp.second;
    for (const ZipSourceEntry& entry : entries) {
        if (zipOpenNewFileInZip(zip.get(), entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                Z_BEST_COMPRESSION) != ZIP_OK)
            return false;
        const bool written = entry.bytes.empty() ||
                             zipWriteInFileInZip(zip.get(), entry.bytes.data(),
                                                 static_cast<unsigned>(entry.bytes.size())) == ZIP_OK;
        if (zipCloseFileInZip(zip.get()) != ZIP_OK || !written) return false;
    }
    if (!zip.Finish() || stream.failed) return false;
    out = std::move(stream.bytes);
    return true;
}

}  // namespace vexa
