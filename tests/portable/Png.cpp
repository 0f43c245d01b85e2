/*
 * Encodes packed RGB pixels as an in-memory PNG. Each row gets a leading filter byte of 0 and the
 * rows are compressed in one zlib stream. The result is the PNG signature followed by IHDR, IDAT
 * and IEND chunks, each written by Chunk with its length and CRC. An empty vector means the
 * dimensions or buffer size were wrong, or compression failed.
 */
#include "Png.h"

#include <cstdint>

#include <zlib.h>

namespace vexa::test {
namespace {

// Writes most significant byte first, as PNG wants; 528 becomes 00 00 02 10.
void Put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and data but not the length, so the start is taken after the length
    // is written.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, static_cast<uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

}  // namespace

std::vector<unsigned char> EncodePng(int width, int height, const std::vector<unsigned char>& rgb) {
    // A 2 x 2 picture must bring exactly 12 bytes; anything else gives an empty result.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) return {};
    std::vector<unsigned char> raw;
    // Each row is width * 3 pixel bytes plus its filter byte.
    raw.reserve((static_cast<size_t>(width) * 3 + 1) * height);
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        const auto row = rgb.begin() + static_cast<long>(static_cast<size_t>(y) * width * 3);
        raw.insert(raw.end(), row, row + width * 3);
    }
    // compressBound gives compress2 a worst-case buffer; packedSize then comes back as the real
    // length used by the resize.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
    packed.resize(packedSize);

    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter, no interlace
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace vexa::test
