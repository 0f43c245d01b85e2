// The content list reader: tiles, the click-count address of the root, the
// passing over of a leading non-item element, the validation document and
// loads from two threads.
#include "tests/service_formats/ReaderTestFiles.h"

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using test::kNotXml;
using test::kWrongRoot;
using test::LoadContent;
using test::LoadUpdate;
using test::ReadAll;
using test::TestFile;
using test::UpdateReader;

TEST(ContentXml, ReadsTilesAndTheClickCountAddress) {
    CContentXml reader;
    ASSERT_TRUE(FillContentNameTable(reader));
    // The name table must be filled before loading. The first item sets all five fields, and the
    // second sets only its name, leaving the others empty.
    ASSERT_TRUE(LoadContent(reader,
                            "<!--3.0.0.1--><content clickcountip=\"192.168.100.200\">"
                            "<item><name>News</name><id>n1</id><url>http://h/news</url>"
                            "<description>Today</description><imageurl>http://h/i/news.png?v=2</imageurl></item>"
                            "<item><name>Sport</name></item></content>"));
    EXPECT_EQ(reader.ClickCountAddress(), "192.168.100.200");
    ASSERT_EQ(reader.Items().size(), 2u);
    const ContentItem& a = reader.Items()[0];
    EXPECT_EQ(a.name, "News");
    EXPECT_EQ(a.id, "n1");
    EXPECT_EQ(a.url, "http://h/news");
    EXPECT_EQ(a.description, "Today");
    EXPECT_EQ(a.imageurl, "http://h/i/news.png?v=2");
    EXPECT_EQ(reader.Items()[1].name, "Sport");
    EXPECT_TRUE(reader.Items()[1].imageurl.empty());
}

TEST(ContentXml, RootAttribute) {
    const struct {
        std::string root;
        std::string address;
    } cases[] = {
        {"<content clickcountip=\"no\">", "no"},
        {"<content clickcountip=\"\">", ""},
        {"<content server=\"10.1.1.1\" clickcountip=\"10.2.2.2\">", "10.1.1.1"},  // the first, whatever its name
        {"<content clickcountip=\"1234567890123456789012345\">", "1234567890123456789"},  // 19 bytes kept
        {"<content>", ""},  // none: no address left over from the load before
    };
    CContentXml reader;
    FillContentNameTable(reader);
    for (const auto& c : cases) {
        ASSERT_TRUE(LoadContent(reader, "<content clickcountip=\"9.9.9.9\"><item><name>a</name></item></content>"));
        ASSERT_TRUE(LoadContent(reader, c.root + "<item><name>a</name></item></content>")) << c.root;
        EXPECT_EQ(reader.ClickCountAddress(), c.address) << c.root;
    }
}

TEST(ContentXml, LeadingOtherElementIsPassedOnce) {
    // The content reader passes over only the first element when it is not an item, so a second
    // non-item element ("Y") is read as an item; the update reader reads every element.
    const struct {
        std::string children;
        std::vector<std::string> contentNames;
        std::vector<std::string> updateNames;  // the manifest reader never passes over
    } cases[] = {
        {"<head><name>H</name></head><item><name>A</name></item>", {"A"}, {"H", "A"}},
        {"<a><name>X</name></a><b><name>Y</name></b><item><name>A</name></item>", {"Y", "A"}, {"X", "Y", "A"}},
        {"<item><name>A</name></item><item><name>B</name></item>", {"A", "B"}, {"A", "B"}},
    };
    for (const auto& c : cases) {
        CContentXml content;
        FillContentNameTable(content);
        ASSERT_TRUE(LoadContent(content, "<content>" + c.children + "</content>"));
        std::vector<std::string> names;
        for (const ContentItem& item : content.Items()) names.push_back(item.name);
        EXPECT_EQ(names, c.contentNames) << c.children;

        CUpdateXml update;
        ASSERT_TRUE(LoadUpdate(UpdateReader(update), "<update>" + c.children + "</update>"));
        names.clear();
        for (const UpdateItem& item : update.Items()) names.push_back(item.name);
        EXPECT_EQ(names, c.updateNames) << c.children;
    }
}

TEST(ContentXml, WrongRootAndBadFile) {
    CContentXml reader;
    FillContentNameTable(reader);
    // A wrong root fails with kWrongRoot and keeps no address from that root; bytes that are not
    // XML fail with kNotXml.
    EXPECT_FALSE(LoadContent(reader, "<update clickcountip=\"1.1.1.1\"><item><name>a</name></item></update>"));
    EXPECT_EQ(reader.GetError(), kWrongRoot);
    EXPECT_EQ(reader.ClickCountAddress(), "");
    EXPECT_FALSE(LoadContent(reader, "\xff\xfe<garbage"));
    EXPECT_EQ(reader.GetError(), kNotXml);
}

TEST(ContentXml, ValidationChecksTheGateAndTheRoot) {
    CContentXml reader;
    const struct {
        const char* label;
        std::string bytes;
        const char* root;
        bool valid;
    } cases[] = {
        {"well formed, any root", "<!--2.0.0.0--><update><item><name>a</name></item></update>", nullptr, true},
        {"the expected root", "<!--2.0.0.0--><content><item/></content>", "content", true},
        {"another root", "<!--2.0.0.0--><update><item/></update>", "content", false},
        {"only a comment", "<!--1.0.0.9-->", nullptr, false},
        {"not well formed", "<update><item></update>", nullptr, false},
        {"empty", "", nullptr, false},
        {"too deep", std::string(300, '<').replace(0, 300, [] {
             std::string deep;
             for (int i = 0; i < 300; ++i) deep += "<a>";
             return deep;
         }()), nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reader.ValidateXml(c.bytes, c.root), c.valid) << c.label;
    }
    // ValidationDocument keeps the last document that was validated, apart from the reader's item
    // list.
    ASSERT_TRUE(reader.ValidateXml("<update><item/></update>", "update"));
    EXPECT_EQ(reader.ValidationDocument().RootElement()->ValueStr(), "update");
    EXPECT_TRUE(reader.Items().empty());  // the reader's own list is untouched
}

TEST(ContentXml, LoadsFromTwoThreadsOneAtATime) {
    CContentXml reader;
    FillContentNameTable(reader);
    const TestFile file("svc_shared.xml",
                        "<content clickcountip=\"1.2.3.4\"><item><name>A</name></item><item><name>B</name></item></content>");
    bool results[2] = {true, true};
    auto load = [&reader, &file](bool& ok) {
        // LoadXml runs before the "&&", so every one of the 50 iterations loads, and ok stays
        // false once any load fails.
        for (int i = 0; i < 50; ++i) ok = reader.LoadXml(file.path()) && ok;
    };
    std::thread first(load, std::ref(results[0]));
    std::thread second(load, std::ref(results[1]));
    first.join();
    second.join();
    EXPECT_TRUE(results[0] && results[1]);
    // Both threads share one reader, and it ends with two items, not more, so each load replaces
    // the list rather than adding to it.
    EXPECT_EQ(reader.Items().size(), 2u);
}

}  // namespace
}  // namespace vexa
