// CZipReader: minizip's reader over an in-memory stream.
#include "ZipReader.h"

#include <algorithm>
#include <cstring>

#include <unzip.h>

namespace vexa {
namespace {

using Stream = CZipReader::Stream;

// Open sets io.opaque to the reader's Stream, so returning it here makes that Stream the `stream`
// argument of every later callback; the name and mode are ignored.
voidpf ZCALLBACK MemOpen(voidpf opaque, const char*, int) { return opaque; }

uLong ZCALLBACK MemRead(voidpf, voidpf stream, void* buf, uLong size) {
    auto* s = static_cast<Stream*>(stream);
    // Copies at most what is left after position, so a read at the end returns 0. E.g. 10 bytes,
    // position 8, size 4: n is 2 and position becomes 10. The subtraction cannot wrap because
    // MemSeek never puts position past the end.
    const size_t n = std::min<size_t>(s->bytes.size() - s->position, size);
    if (n) std::memcpy(buf, s->bytes.data() + s->position, n);
    s->position += n;
    return static_cast<uLong>(n);
}

// The reader only reads: a write reports zero bytes written.
uLong ZCALLBACK MemWrite(voidpf, voidpf, const void*, uLong) { return 0; }

long ZCALLBACK MemTell(voidpf, voidpf stream) {
    return static_cast<long>(static_cast<Stream*>(stream)->position);
}

long ZCALLBACK MemSeek(voidpf, voidpf stream, uLong offset, int origin) {
    auto* s = static_cast<Stream*>(stream);
    size_t base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->bytes.size(); break;
    default: return -1;
    }
    // offset is unsigned, so a seek only moves forward from its base; comparing against size minus
    // base keeps base + offset from overflowing. E.g. 100 bytes with SEEK_END: offset 0 gives
    // position 100, offset 1 gives -1.
    if (offset > s->bytes.size() - base) return -1;
    s->position = base + offset;
    return 0;
}

int ZCALLBACK MemClose(voidpf, voidpf) { return 0; }
int ZCALLBACK MemError(voidpf, voidpf) { return 0; }

unzFile Zip(void* zip) { return static_cast<unzFile>(zip); }

}  // namespace

// Only A to Z are folded; bytes of 128 and above must match exactly, and names of different
// lengths never match.
bool EqualsNoCaseAscii(const std::string& a, const std::string& b) {
    auto fold = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
    };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

CZipReader::CZipReader() = default;

CZipReader::~CZipReader() { Close(); }

bool CZipReader::Open(std::vector<unsigned char> bytes) {
    Close();
    // Close has released any earlier archive; the bytes are moved in and must outlive m_zip, since
    // every minizip read goes through them.
    m_stream.bytes = std::move(bytes);
    m_stream.position = 0;

    zlib_filefunc_def io{};
    io.zopen_file = MemOpen;
    io.zread_file = MemRead;
    io.zwrite_file = MemWrite;
    io.ztell_file = MemTell;
    io.zseek_file = MemSeek;
    io.zclose_file = MemClose;
    io.zerror_file = MemError;
    io.opaque = &m_stream;
    m_zip = unzOpen2("memory", &io);
    // On failure nothing is kept, so IsOpen stays false.
    if (!m_zip) m_stream.bytes.clear();
    return m_zip != nullptr;
}

void CZipReader::Close() {
    if (m_zip) unzClose(Zip(m_zip));
    m_zip = nullptr;
    m_stream.bytes.clear();
    m_stream.position = 0;
}

bool CZipReader::FindEntry(const std::function<bool(const ZipEntryName&)>& match) {
    if (!m_zip) return false;
    for (int rc = unzGoToFirstFile(Zip(m_zip)); rc == UNZ_OK; rc = unzGoToNextFile(Zip(m_zip))) {
        // minizip terminates the name only when it is shorter than the
        // buffer it is given: pass one byte less than a zero-filled buffer.
        char name[kMaxNameLength + 2] = {};
        unz_file_info info{};
        if (unzGetCurrentFileInfo(Zip(m_zip), &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        // A longer name was cut short in the buffer, so it is skipped rather than matched on its
        // prefix.
        if (info.size_filename > kMaxNameLength) continue;
        ZipEntryName entry;
        entry.bytes.assign(name, info.size_filename);
        entry.utf8 = (info.flag & (1u << 11)) != 0;
        // The matching entry stays current for ReadCurrent.
        if (match(entry)) return true;
    }
    return false;
}

bool CZipReader::FindEntryNoCase(const std::string& name) {
    return FindEntry([&name](const ZipEntryName& entry) { return EqualsNoCaseAscii(entry.bytes, name); });
}

bool CZipReader::ReadCurrent(std::vector<unsigned char>& out, size_t limit) {
    out.clear();
    if (!m_zip) return false;
    unz_file_info info{};
    if (unzGetCurrentFileInfo(Zip(m_zip), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    // The recorded size is refused before the buffer is allocated.
    if (info.uncompressed_size > limit) return false;
    if (unzOpenCurrentFile(Zip(m_zip)) != UNZ_OK) return false;

    const size_t size = info.uncompressed_size;
    std::vector<unsigned char> data(size);
    size_t total = 0;
    bool ok = true;
    while (total < size) {
        // At most 64 KiB per read. E.g. 150000 bytes are read as 65536, 65536, then 18928.
        const unsigned chunk = static_cast<unsigned>(std::min<size_t>(size - total, 1u << 16));
        const int n = unzReadCurrentFile(Zip(m_zip), data.data() + total, chunk);
        if (n <= 0) {
            ok = false;  // the stream ended early or failed
            break;
        }
        total += static_cast<size_t>(n);
    }
    if (ok) {
        // Anything past the recorded size means the header lies.
        unsigned char probe = 0;
        // A further read must return 0, the end of the entry; 1 means more data, a negative value
        // an error.
        ok = unzReadCurrentFile(Zip(m_zip), &probe, 1) == 0;
    }
    // Closing after a complete read checks the CRC.
    const int closed = unzCloseCurrentFile(Zip(m_zip));
    if (!ok || closed != UNZ_OK) return false;
    // Only a full, checked read fills out; every false return leaves it empty from the clear at
    // the top.
    out = std::move(data);
    return true;
}

}  // namespace vexa
