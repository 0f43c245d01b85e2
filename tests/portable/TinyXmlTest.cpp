// The XML library carries the distribution's fixes and ours: inputs that
// once looped forever, aborted or read past the end of the text now fail
// promptly, within the text.
#include "fuzz/FuzzCheck.h"
#include "tests/portable/ZipBuilder.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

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
        std::string("<a>\xef\xbb"),             // cut three-byte sequence
        std::string("<?xml \0<r/>", 11),        // zero byte after white space in the declaration
    };
    for (const std::string& input : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(LoadsAsXml(input));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// Parses `text` from a buffer that holds it, its terminating zero and then
// `after`; says whether the parse failed and stopped within the text.
bool FailsWithinText(const std::string& text, const std::string& after) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    buffer.insert(buffer.end(), after.begin(), after.end());
    buffer.push_back('\0');
    TiXmlDocument doc;
    const char* end = doc.Parse(buffer.data(), nullptr, TIXML_ENCODING_UTF8);
    const bool within = !end || (end >= buffer.data() && end <= buffer.data() + text.size());
    return doc.Error() && within;
}

TEST(TinyXml, LeadByteAtTheEndStopsAtTheEndOfTheText) {
    // A UTF-8 lead byte as the last byte of a text or an attribute value.
    // Were the parser to skip the whole sequence the lead byte announces, it
    // would step over the terminating zero onto one of the first two bytes
    // after it: "xx" would be read as more text and the rest would close
    // the element, so the document would load.
    const struct {
        std::string text;
        std::string after;
    } cases[] = {
        {"<a>\xc3", "xx</a>"},
        {"<a>\xe9", "xx</a>"},
        {"<a>\xef", "xx</a>"},
        {"<a>\xf4", "xx</a>"},
        {"<a x=\"\xe9", "xx\"/>"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(FailsWithinText(c.text, c.after)) << c.text;
        EXPECT_TRUE(FailsWithinText(c.text, "")) << c.text;
        EXPECT_FALSE(LoadsAsXml(c.text)) << c.text;
    }
}

// The XML inputs the fuzz targets found faults with, parsed as the fuzz
// target parses them and loaded from a file as the readers do.
TEST(TinyXml, XmlRegressionInputs) {
    const auto inputs = vexa::fuzz::RegressionInputs("xml");
    EXPECT_GE(inputs.size(), 5u) << "the regression folder is missing";
    for (const auto& input : inputs) {
        EXPECT_EQ(vexa::fuzz::CheckTinyXml(input.bytes.data(), input.bytes.size()), "") << input.path;
        const std::string text(input.bytes.begin(), input.bytes.end());
        const auto start = std::chrono::steady_clock::now();
        LoadsAsXml(text);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << input.path;
    }
    EXPECT_EQ(vexa::fuzz::ReplayRegressions(vexa::fuzz::CheckTinyXml, "tinyxml"), "");
}

TEST(TinyXml, WellFormedDocumentStillLoads) {
    EXPECT_TRUE(LoadsAsXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--1.0.0.1-->\n<r><item>\xe7\x9b\xb4</item></r>"));
}

}  // namespace
