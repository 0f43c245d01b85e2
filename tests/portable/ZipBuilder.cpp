/*
 * Assembles ZIP archive bytes in memory from the entries queued with Add. Build walks them in
 * order, raw-deflates a body when asked, and writes each local header and body to the output. At
 * the same time it collects a matching central-directory record in a second buffer, then appends
 * that directory and the end record. Size and CRC overrides go into both headers unchanged, so a
 * test can build archives whose headers lie.
 */
#include "ZipBuilder.h"

#include <cstdio>

#include <zlib.h>

namespace vexa::test {
namespace {

// Writes the low 16 bits little-endian, low byte first, as every ZIP header field is stored:
// Put16(out, 0x1234) appends 0x34 then 0x12.
void Put16(std::vector<unsigned char>& out, uint32_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// One deflate call with Z_FINISH compresses all of data; the negative window bits give a raw
// stream with no zlib header or trailer, the form ZIP method 8 holds.
std::vector<unsigned char> RawDeflate(const std::vector<unsigned char>& data) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound is the most this input can grow to, so the single Z_FINISH call has room to
    // finish; the vector is then cut back to total_out.
    std::vector<unsigned char> out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

// Entries are written by Build in the order added; returning the builder lets calls chain.
ZipBuilder& ZipBuilder::Add(ZipEntrySpec entry) {
    m_entries.push_back(std::move(entry));
    return *this;
}

ZipBuilder& ZipBuilder::Add(const std::string& name, const std::vector<unsigned char>& data, bool deflate) {
    ZipEntrySpec entry;
    entry.name = name;
    entry.data = data;
    entry.deflate = deflate;
    return Add(std::move(entry));
}

// Example: one stored entry named "a" holding one byte takes a 30-byte local header plus 1 + 1
// bytes, so its 47-byte central record starts at offset 32 and the 22-byte end record follows it.
std::vector<unsigned char> ZipBuilder::Build() const {
    std::vector<unsigned char> out, central;
    for (const ZipEntrySpec& e : m_entries) {
        const std::vector<unsigned char> body = e.deflate ? RawDeflate(e.data) : e.data;
        // CRC and size describe the uncompressed data; the overrides replace only these two, while
        // the compressed size written below is always the true body size.
        const uint32_t crc = e.overrideCrc ? e.claimedCrc
                                           : static_cast<uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size())));
        const uint32_t size = e.overrideSize ? e.claimedSize : static_cast<uint32_t>(e.data.size());
        const uint32_t flags = e.utf8Name ? (1u << 11) : 0;
        const uint32_t method = e.deflate ? 8 : 0;
        // Taken before the local header is written, so the central record can point back at it.
        const uint32_t offset = static_cast<uint32_t>(out.size());

        Put32(out, 0x04034b50);
        Put16(out, 20); Put16(out, flags); Put16(out, method);
        Put16(out, 0); Put16(out, 0x21);  // time, date
        Put32(out, crc); Put32(out, static_cast<uint32_t>(body.size())); Put32(out, size);
        Put16(out, static_cast<uint32_t>(e.name.size())); Put16(out, 0);
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), body.begin(), body.end());

        Put32(central, 0x02014b50);
        Put16(central, 20); Put16(central, 20); Put16(central, flags); Put16(central, method);
        Put16(central, 0); Put16(central, 0x21);
        Put32(central, crc); Put32(central, static_cast<uint32_t>(body.size())); Put32(central, size);
        Put16(central, static_cast<uint32_t>(e.name.size()));
        // Extra length, comment length, disk number and internal attributes, then external
        // attributes and the local header's offset.
        Put16(central, 0); Put16(central, 0); Put16(central, 0); Put16(central, 0);
        Put32(central, 0); Put32(central, offset);
        central.insert(central.end(), e.name.begin(), e.name.end());
    }
    const uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    Put32(out, 0x06054b50);
    Put16(out, 0); Put16(out, 0);
    Put16(out, static_cast<uint32_t>(m_entries.size())); Put16(out, static_cast<uint32_t>(m_entries.size()));
    Put32(out, static_cast<uint32_t>(central.size())); Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

std::vector<unsigned char> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// fclose runs whenever the file opened; true only if every byte was written and the close
// succeeded.
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace vexa::test
