// Builds ZIP archives in memory for tests, with every header field under the
// test's control so damaged and lying archives can be made on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexa::test {

struct ZipEntrySpec {
    std::string name;
    std::vector<unsigned char> data;
    bool deflate = true;
    bool utf8Name = false;
    // When set, written into the headers instead of the true values.
    bool overrideSize = false;
    uint32_t claimedSize = 0;
    bool overrideCrc = false;
    uint32_t claimedCrc = 0;
};

class ZipBuilder {
public:
    ZipBuilder& Add(ZipEntrySpec entry);
    ZipBuilder& Add(const std::string& name, const std::vector<unsigned char>& data, bool deflate = true);
    std::vector<unsigned char> Build() const;

private:
    std::vector<ZipEntrySpec> m_entries;
};

std::vector<unsigned char> Bytes(const std::string& text);
// Writes `bytes` to `path` (narrow path, test folders only); false on failure.
bool WriteFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace vexa::test
