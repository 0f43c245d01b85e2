// The XML library carries the distribution's fixes: inputs that once looped
// forever or aborted now fail promptly.
#include "tests/portable/ZipBuilder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Loads bytes the way the readers do (from a file, UTF-8) and says whether a
// document with a root element came out.
bool LoadsAsXml(const std::string& bytes) {
    const std::string path = "tinyxml_input.xml";
    EXPECT_TRUE(vexa::test::WriteFileBytes(path, vexa::test::Bytes(bytes)));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    TiXmlDocument doc;
    const bool loaded = doc.LoadFile(f, TIXML_ENCODING_UTF8);
    std::fclose(f);
    std::remove(path.c_str());
    return loaded && doc.RootElement() != nullptr;
}

TEST(TinyXml, KnownBadInputsFailPromptly) {
    const std::string cases[] = {
        std::string("<a>\xef"),                 // lead byte 0xEF at the end
        std::string("<a>\xef\xbb"),             // cut three-byte sequence
        std::string("<?xml \0<r/>", 11),        // zero byte after white space in the declaration
    };
    for (const std::string& input : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(LoadsAsXml(input));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(TinyXml, WellFormedDocumentStillLoads) {
    EXPECT_TRUE(LoadsAsXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--1.0.0.1-->\n<r><item>\xe7\x9b\xb4</item></r>"));
}

}  // namespace
