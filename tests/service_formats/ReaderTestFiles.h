// Helpers of the reader tests: files written next to the test program (and
// removed again), loaded into the readers with the service's name tables.
#pragma once

#include "service/ContentXml.h"
#include "service/UpdateXml.h"
#include "tests/portable/ZipBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

namespace vexa::test {

inline const char kNotXml[] = "load xml error,maybe file is not XML format!";
inline const char kWrongRoot[] = "not right root name!";

// A file with the given bytes for the life of the object.
class TestFile {
public:
    TestFile(std::string path, const std::string& bytes) : m_path(std::move(path)) {
        EXPECT_TRUE(WriteFileBytes(m_path, Bytes(bytes)));
    }
    ~TestFile() { std::remove(m_path.c_str()); }
    TestFile(const TestFile&) = delete;
    TestFile& operator=(const TestFile&) = delete;
    const char* path() const { return m_path.c_str(); }

private:
    std::string m_path;
};

inline std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline CUpdateXml& UpdateReader(CUpdateXml& reader) {
    EXPECT_TRUE(FillUpdateNameTable(reader));
    return reader;
}

inline bool LoadUpdate(CUpdateXml& reader, const std::string& xml) {
    const TestFile file("svc_update.xml", xml);
    return reader.LoadXml(file.path());
}

inline bool LoadContent(CContentXml& reader, const std::string& xml) {
    const TestFile file("svc_content.xml", xml);
    return reader.LoadXml(file.path());
}

}  // namespace vexa::test
