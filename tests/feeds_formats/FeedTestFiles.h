// Helpers of the feed reader's format tests: files written next to the test
// program for the life of an object, and the reader texts.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace vexa::test {

inline const char kNotXml[] = "load xml error,maybe file is not XML format!";
inline const char kWrongRoot[] = "not right root name!";
inline const char kNotRss[] = "not rss format file!";
inline const char kFileNameMissing[] = "fileName is NULL!";

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// A file with the given bytes for the life of the object.
class TestFile {
public:
    TestFile(std::string path, const std::string& bytes) : m_path(std::move(path)) {
        EXPECT_TRUE(WriteBytes(m_path, bytes)) << m_path;
    }
    ~TestFile() { std::remove(m_path.c_str()); }
    TestFile(const TestFile&) = delete;
    TestFile& operator=(const TestFile&) = delete;
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

// Loads `xml` into `reader` from a file, the way the feed reader does.
template <class Reader>
bool LoadFromFile(Reader& reader, const std::string& xml, const char* name) {
    const TestFile file(name, xml);
    return reader.LoadXml(file.path());
}

inline std::string Repeat(const std::string& text, int count) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

}  // namespace vexa::test
