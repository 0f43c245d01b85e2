// The record of shown notices: the newest 51 keys, the printed record and
// its way back, entries cut on load, and the lock around every operation.
#include "feeds/PopedXml.h"
#include "tests/feeds_formats/FeedTestFiles.h"

#include <tinyxml.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

using test::kFileNameMissing;
using test::kNotRss;
using test::kNotXml;
using test::LoadFromFile;
using test::TestFile;

std::string Key(int n) {
    char key[33];
    std::snprintf(key, sizeof(key), "%032x", static_cast<unsigned>(n) * 2654435761u);
    return key;
}

TEST(PopedXml, KeepsTheNewest51) {
    CPopedXml record;
    for (int n = 0; n < 52; ++n) record.Add(Key(n));
    const std::vector<std::string> entries = record.Entries();
    ASSERT_EQ(entries.size(), 51u);
    EXPECT_EQ(entries.front(), Key(51));
    EXPECT_EQ(entries.back(), Key(1));
    EXPECT_FALSE(record.Contains(Key(0)));  // the oldest went
    EXPECT_TRUE(record.Contains(Key(1)));
    record.Add(Key(51));  // duplicates are not looked for
    EXPECT_EQ(record.Entries().size(), 51u);
    EXPECT_EQ(record.Entries()[1], Key(51));
}

TEST(PopedXml, ContainsComparesWholeKeys) {
    CPopedXml record;
    record.Add("");  // ignored
    EXPECT_TRUE(record.Entries().empty());
    record.Add("0123456789abcdef0123456789abcdef");
    const struct {
        std::string key;
        bool found;
    } cases[] = {
        {"0123456789abcdef0123456789abcdef", true},
        {"0123456789abcdef0123456789abcde", false},   // a beginning is not the key
        {"0123456789abcdef0123456789abcdef0", false},  // neither is a longer text
        {"0123456789ABCDEF0123456789ABCDEF", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(record.Contains(c.key), c.found) << c.key;

    // A key longer than an entry is kept as its first 32 bytes.
    record.Add(std::string(40, 'k'));
    EXPECT_EQ(record.Entries().front(), std::string(32, 'k'));
}

TEST(PopedXml, PrintsAsTinyXmlDoes) {
    CPopedXml record;
    std::string text = "stale";
    EXPECT_FALSE(record.Print(text));  // nothing to save: the old file stays
    EXPECT_EQ(text, "");

    record.Add("a&b");
    record.Add("second");
    ASSERT_TRUE(record.Print(text));
    EXPECT_EQ(text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
              "<ids>\n    <id>second</id>\n    <id>a&amp;b</id>\n</ids>\n");

    // The same bytes as TinyXML writes the document into a file.
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", "yes"));
    TiXmlElement* root = new TiXmlElement("ids");
    document.LinkEndChild(root);
    for (const char* entry : {"second", "a&b"}) {
        TiXmlElement* id = new TiXmlElement("id");
        id->LinkEndChild(new TiXmlText(entry));
        root->LinkEndChild(id);
    }
    {
        std::FILE* file = std::fopen("feed_printed.xml", "w");
        ASSERT_NE(file, nullptr);
        document.Print(file);
        ASSERT_EQ(std::fclose(file), 0);
    }
    std::FILE* file = std::fopen("feed_printed.xml", "r");
    ASSERT_NE(file, nullptr);
    std::string written;
    for (int c; (c = std::fgetc(file)) != EOF;) written += static_cast<char>(c);
    std::fclose(file);
    std::remove("feed_printed.xml");
    EXPECT_EQ(written, text);

    record.Clear();
    EXPECT_FALSE(record.Print(text));
}

TEST(PopedXml, PrintedRecordLoadsBack) {
    CPopedXml record;
    for (int n = 0; n < 7; ++n) record.Add(Key(n));
    std::string text;
    ASSERT_TRUE(record.Print(text));
    CPopedXml fromBytes, fromFile;
    ASSERT_TRUE(fromBytes.LoadXmlBytes(text));
    ASSERT_TRUE(LoadFromFile(fromFile, text, "feed_poped.xml"));
    EXPECT_EQ(fromBytes.Entries(), record.Entries());
    EXPECT_EQ(fromFile.Entries(), record.Entries());
    EXPECT_TRUE(fromFile.Contains(Key(6)));
}

TEST(PopedXml, LoadTakesEveryIdCutTo32Bytes) {
    const std::string a40(40, 'a');
    const std::string e = "\xc3\xa9";  // one character, two bytes
    CPopedXml record;
    ASSERT_TRUE(record.LoadXmlBytes("<?xml version=\"1.0\"?><ids><id>" + a40 + "</id><other>x</other><id/>" +
                                    "<id>short</id><id>" + std::string(31, 'b') + e + "</id><id>" +
                                    std::string(30, 'c') + e + "x</id></ids>"));
    const std::vector<std::string> expected = {
        std::string(32, 'a'),
        "short",
        std::string(31, 'b'),       // the character would end past byte 32: it goes whole
        std::string(30, 'c') + e,  // it ends on byte 32: it stays
    };
    EXPECT_EQ(record.Entries(), expected);
    EXPECT_TRUE(record.Contains(std::string(32, 'a')));
    EXPECT_FALSE(record.Contains(a40));

    // Cut entries print into a record that reads back the same.
    std::string text;
    ASSERT_TRUE(record.Print(text));
    CPopedXml again;
    ASSERT_TRUE(again.LoadXmlBytes(text));
    EXPECT_EQ(again.Entries(), expected);
}

TEST(PopedXml, LoadHasNoLimitAddingHasOne) {
    std::string xml = "<ids>";
    for (int n = 0; n < 60; ++n) xml += "<id>" + Key(n) + "</id>";
    CPopedXml record;
    ASSERT_TRUE(record.LoadXmlBytes(xml + "</ids>"));
    EXPECT_EQ(record.Entries().size(), 60u);
    record.Add(Key(100));
    EXPECT_EQ(record.Entries().size(), 60u);
    EXPECT_EQ(record.Entries().front(), Key(100));
    EXPECT_EQ(record.Entries().back(), Key(58));
}

TEST(PopedXml, RefusedRecords) {
    const struct {
        std::string xml;
        const char* error;
    } cases[] = {
        {"<rss><id>1</id></rss>", kNotRss},
        {"<IDS/>", kNotRss},
        {"", kNotXml},
        {"<ids><id>1</id>", kNotXml},
    };
    for (const auto& c : cases) {
        CPopedXml record;
        record.Add(Key(1));
        EXPECT_FALSE(record.LoadXmlBytes(c.xml)) << c.xml;
        EXPECT_EQ(record.GetError(), c.error) << c.xml;
        EXPECT_TRUE(record.Entries().empty()) << "a failed load leaves no entries: " << c.xml;
    }
    CPopedXml record;
    EXPECT_TRUE(record.LoadXmlBytes("<ids/>"));
    EXPECT_TRUE(record.Entries().empty());
    EXPECT_FALSE(record.LoadXml(nullptr));
    EXPECT_EQ(record.GetError(), kFileNameMissing);
    EXPECT_FALSE(record.LoadXml("feed_no_such_record.xml"));
    EXPECT_EQ(record.GetError(), kNotXml);
}

// A notice worker adds while the window thread looks keys up and the save
// prints: every operation sees a whole list.
TEST(PopedXml, AddContainsAndPrintFromTwoThreads) {
    CPopedXml record;
    constexpr int kAdds = 2000;
    std::thread adder([&] {
        for (int n = 0; n < kAdds; ++n) record.Add(Key(n));
    });
    bool whole = true;
    while (!record.Contains(Key(kAdds - 1))) {
        std::string text;
        if (record.Print(text)) {
            CPopedXml copy;
            whole = whole && copy.LoadXmlBytes(text) && copy.Entries().size() <= CPopedXml::kLimit + 1;
        }
    }
    adder.join();
    EXPECT_TRUE(whole);
    EXPECT_EQ(record.Entries().size(), CPopedXml::kLimit + 1);
    EXPECT_EQ(record.Entries().front(), Key(kAdds - 1));
}

}  // namespace
}  // namespace vexa
