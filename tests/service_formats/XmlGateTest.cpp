// The XML gate: the size cap, the nesting bound (counted as TinyXML
// recurses, whatever the text does to hide its depth), declarations that
// would not print back as read, and every reader refusing a file nested
// 100 000 levels deep on a thread with a small stack.
#include "framework/XmlGate.h"
#include "fuzz/FuzzCheck.h"
#include "service/ContentXml.h"
#include "service/UpdateXml.h"
#include "tests/portable/SmallStack.h"
#include "tests/service_formats/ReaderTestFiles.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <functional>
#include <string>
#include <vector>


namespace vexa::test {
namespace {

// How deep the elements TinyXML built for `text` go (the tree it left
// behind, also after a failed parse).
int TinyXmlDepth(const std::string& text) {
    TiXmlDocument document;
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return fuzz::ElementTreeDepth(document);
}

std::string Repeat(const std::string& part, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += part;
    return text;
}

struct NestingCase {
    const char* label;
    std::string text;
    int depth;  // what TinyXML reaches (checked too)
};

TEST(XmlGate, CountsTheNestingTinyXmlReaches) {
    const NestingCase cases[] = {
        {"empty", "", 0},
        {"one element", "<a/>", 1},
        {"four levels, the real files", "<update><item><name>a</name></item></update>", 3},
        {"siblings do not add up", "<r>" + Repeat("<i><n>x</n></i>", 50) + "</r>", 3},
        {"comments hide nothing", "<r><!--<a><a><a>--><b/></r>", 2},
        {"CDATA hides nothing", "<r><![CDATA[<a><a><a>]]><b/></r>", 2},
        {"a declaration", "<?xml version=\"1.0\"?><r><b/></r>", 2},
        {"a document type with an internal subset", "<!DOCTYPE r [<!ENTITY x \"<a>\">]><r/>", 0},
        // Tricks that end a token where a naive scan would not.
        {"end tags inside attribute values", Repeat("<a x=\"/></a>\">", 20), 20},
        {"single quotes around double ones", Repeat("<a x='\"/></a>\"'>", 20), 20},
        {"a UTF-8 lead byte swallows the end tag's '<'", "<r>" + Repeat("<a>\xe9</a>", 20), 21},
        {"an entity that runs over an end tag", "<r>" + Repeat("<a>&#x</a>;", 10), 2},
        {"a quote inside a multi-byte character", Repeat("<a x=\"\xe9\"/>\">", 20), 20},
        {"markup in a declaration's value", Repeat("<a><?xml version='</a>'?>", 20), 20},
        {"a blank after the name", Repeat("<a >", 30), 30},
        {"not an element: '<' and a blank", Repeat("< a>", 30), 0},
    };
    for (const NestingCase& c : cases) {
        const std::string text = NormalizeXmlText(c.text);
        EXPECT_EQ(TinyXmlDepth(text), c.depth) << c.label;
        EXPECT_EQ(MeasureXmlNesting(text, kMaxXmlNesting), c.depth) << c.label;
    }
}

TEST(XmlGate, TheBoundAndTheCap) {
    TiXmlDocument document;
    const std::string at = Repeat("<a>", kMaxXmlNesting) + Repeat("</a>", kMaxXmlNesting);
    const std::string past = Repeat("<a>", kMaxXmlNesting + 1) + Repeat("</a>", kMaxXmlNesting + 1);
    EXPECT_TRUE(LoadXmlBytes(document, at));
    EXPECT_FALSE(LoadXmlBytes(document, past));
    EXPECT_EQ(document.FirstChild(), nullptr);  // nothing of a refused file stays
    // Counting stops just past the limit, however deep the text goes.
    EXPECT_EQ(MeasureXmlNesting(Repeat("<a>", 100000), 10), 11);

    const std::string large = "<update>" + std::string(kMaxXmlFileBytes, ' ') + "</update>";
    EXPECT_FALSE(LoadXmlBytes(document, large));
    EXPECT_TRUE(LoadXmlBytes(document, large.substr(0, kMaxXmlFileBytes - 9) + "</update>"));
}

TEST(XmlGate, NormalisesLikeTheFileLoader) {
    EXPECT_EQ(NormalizeXmlText("a\r\nb\rc\n\r\nd"), "a\nb\nc\n\nd");
    EXPECT_EQ(NormalizeXmlText(std::string("<a/>\0<b/>", 9)), "<a/>");
    TiXmlDocument document;
    ASSERT_TRUE(LoadXmlBytes(document, "<r>\r\n<n>a\r\nb</n></r>"));
    EXPECT_STREQ(document.RootElement()->FirstChildElement()->GetText(), "a b");
}

TEST(XmlGate, RefusesDeclarationsThatWouldNotPrintBackAsRead) {
    TiXmlDocument document;
    EXPECT_TRUE(LoadXmlBytes(document, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><r/>"));
    for (const char* text : {
             "<?xml version='1.0\"?><update><item/></update><?xml a=\"' ?><update/>",
             "<?xml version=\"1.0\" encoding='<x>'?><r/>",
             "<?xml version=\"1&amp;\"?><r/>",
         }) {
        EXPECT_FALSE(LoadXmlBytes(document, text)) << text;
    }
}

// --- deep files and every reader ---------------------------------------------------

using test::RunOnSmallStack;

std::string Nested(const std::string& root, int depth) {
    return "<" + root + ">" + Repeat("<item>", depth) + Repeat("</item>", depth) + "</" + root + ">";
}

TEST(XmlGate, EveryReaderRefusesAFileNested100000LevelsOnASmallStack) {
    constexpr int kDepth = 100000;
    const std::string manifest = Nested("update", kDepth);
    const std::string content = Nested("content", kDepth);
    std::vector<std::string> failures;
    const bool ran = RunOnSmallStack(
        [&] {
            auto expectRefused = [&](const char* reader, bool loaded, const std::string& error) {
                if (loaded) failures.push_back(std::string(reader) + " loaded it");
                else if (!error.empty() && error != kNotXml) failures.push_back(std::string(reader) + ": " + error);
            };
            CUpdateXml update;
            FillUpdateNameTable(update);
            expectRefused("update reader, bytes", update.LoadXmlBytes(manifest), update.GetError());
            expectRefused("update reader, file", LoadUpdate(update, manifest), update.GetError());
            CContentXml list;
            FillContentNameTable(list);
            expectRefused("content reader, bytes", list.LoadXmlBytes(content), list.GetError());
            expectRefused("content reader, file", LoadContent(list, content), list.GetError());
            expectRefused("download check", list.ValidateXml(content, "content"), "");
            TiXmlDocument document;
            expectRefused("the gate", LoadXmlBytes(document, manifest), "");
        },
        256 * 1024);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(XmlGate, ReadersRefuseFilesOverTheCap) {
    const std::string big = "<!--1.0.0.1--><update><item><name>a</name></item>" +
                            std::string(5 * 1024 * 1024, ' ') + "</update>";
    CUpdateXml update;
    FillUpdateNameTable(update);
    EXPECT_FALSE(LoadUpdate(update, big));
    EXPECT_EQ(update.GetError(), kNotXml);
    EXPECT_TRUE(update.Items().empty());
}

// A lead byte of a multi-byte character as the very last byte of a text or
// an attribute value once made TinyXML read past the end of its buffer.
TEST(XmlGate, ALeadByteAtTheEndIsRefusedCleanly) {
    for (const char* text : {"<a>\xe9", "<a>\xc3", "<a>\xef", "<a>\xf4", "<a x=\"\xe9", "<update><item><name>\xe9"}) {
        TiXmlDocument document;
        EXPECT_FALSE(LoadXmlBytes(document, text)) << text;
        CUpdateXml update;
        FillUpdateNameTable(update);
        EXPECT_FALSE(update.LoadXmlBytes(text));
        CContentXml list;
        FillContentNameTable(list);
        EXPECT_FALSE(list.LoadXmlBytes(text));
        EXPECT_FALSE(list.ValidateXml(text, nullptr));
    }
}

}  // namespace
}  // namespace vexa::test
