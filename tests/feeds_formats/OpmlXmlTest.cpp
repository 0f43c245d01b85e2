// The subscription list reader: the head's click-count address, every
// element below "body" as a subscription (children first), the outcomes of
// odd lists and the name table.
#include "feeds/OpmlXml.h"
#include "tests/feeds_formats/FeedTestFiles.h"

#include <string>
#include <vector>

namespace vexa {
namespace {

using test::kFileNameMissing;
using test::kNotXml;
using test::kWrongRoot;
using test::LoadFromFile;

// Error text expected when the root element holds no child element at all, as with "<opml/>" or a
// root holding only text and a comment.
const char kNoItem[] = "no item!";

// A bare COpmlXml has no node names and refuses "<opml>" with kWrongRoot, as the name-table test
// shows, so every reader here fills in the default table when it is built.
struct Reader : COpmlXml {
    Reader() { SetDefaultNodeNames(); }
};

// Collects the titles in the order Outlines() holds them, so a whole expected order can be
// compared in one EXPECT_EQ.
std::vector<std::string> Titles(const COpmlXml& list) {
    std::vector<std::string> titles;
    for (const OpmlOutline& outline : list.Outlines()) titles.push_back(outline.title);
    return titles;
}

// The document is read through a file. The head's clickcountip becomes ClickCountIp, and each
// outline's known attributes land in their fields. The &amp; arrives as &, and the unknown "other"
// attribute is dropped.
TEST(OpmlXml, ReadsTheHeadAndTheSubscriptions) {
    Reader list;
    ASSERT_TRUE(LoadFromFile(list,
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!--1.0.0.3-->\n<opml version=\"1.0\">"
                             "<head><title>VEXA</title><clickcountip>10.1.2.3</clickcountip></head>"
                             "<body><outline title=\"新闻\" text=\"News\" type=\"rss\" xmlUrl=\"http://h/n.xml?a=1&amp;b=2\""
                             " htmlUrl=\"http://h/n\" refreshminute=\"15\" other=\"x\"/>"
                             "<outline xmlUrl=\"http://h/s.xml\"/></body></opml>",
                             "feed_list.opml"));
    EXPECT_EQ(list.ClickCountIp(), "10.1.2.3");
    ASSERT_EQ(list.Outlines().size(), 2u);
    const OpmlOutline& news = list.Outlines()[0];
    EXPECT_EQ(news.title, "新闻");  // UTF-8 bytes as they stand
    EXPECT_EQ(news.text, "News");
    EXPECT_EQ(news.type, "rss");
    EXPECT_EQ(news.xmlUrl, "http://h/n.xml?a=1&b=2");
    EXPECT_EQ(news.htmlUrl, "http://h/n");
    EXPECT_EQ(news.refreshminute, "15");
    const OpmlOutline& sport = list.Outlines()[1];
    EXPECT_EQ(sport.xmlUrl, "http://h/s.xml");
    // An outline carrying only xmlUrl leaves every other field as an empty string.
    EXPECT_TRUE(sport.title.empty() && sport.refreshminute.empty());
}

// Per these cases, "body" is accepted as the first element or right after a single "head", and
// elements after it are ignored. Another element or a second "head" before it fails, with an empty
// error text.
TEST(OpmlXml, OutcomesOfOddLists) {
    const struct {
        std::string xml;
        bool loads;
        std::string error;
        size_t outlines;
    } cases[] = {
        {"<opml><head/><body/></opml>", true, "", 0},  // an empty body is an empty list
        {"<opml><body>text<!--c--></body></opml>", true, "", 0},
        {"<opml><body/><head/></opml>", true, "", 0},  // "body" may come first
        {"<opml><head><x/></head><body><outline/><outline/></body><more/></opml>", true, "", 2},
        {"<opml/>", false, kNoItem, 0},
        {"<opml>text only<!--c--></opml>", false, kNoItem, 0},
        {"<rss><body/></rss>", false, kWrongRoot, 0},
        {"<OPML><body/></OPML>", false, kWrongRoot, 0},
        // No "body" where it must stand: a failure without an error text.
        {"<opml><head/></opml>", false, "", 0},
        {"<opml><head/><foo/><body><outline/></body></opml>", false, "", 0},
        {"<opml><foo/><body><outline/></body></opml>", false, "", 0},
        {"<opml><head/><head/><body/></opml>", false, "", 0},
        {"", false, kNotXml, 0},
        {"not xml", false, kNotXml, 0},
        {"<opml><body><outline/></body>", false, kNotXml, 0},
        // TinyXML refuses an element with the same attribute twice.
        {"<opml><body><outline title=\"a\" title=\"b\"/></body></opml>", false, kNotXml, 0},
    };
    // Each case is loaded from bytes and through a file into fresh readers, and both must agree on
    // outcome, error text and outline count.
    for (const auto& c : cases) {
        Reader fromBytes, fromFile;
        EXPECT_EQ(fromBytes.LoadXmlBytes(c.xml), c.loads) << c.xml;
        EXPECT_EQ(LoadFromFile(fromFile, c.xml, "feed_odd.opml"), c.loads) << c.xml;
        // Both readers are checked through the base class, so one loop covers the two load paths.
        for (const COpmlXml* list : {static_cast<const COpmlXml*>(&fromBytes), static_cast<const COpmlXml*>(&fromFile)}) {
            EXPECT_EQ(list->GetError(), c.error) << c.xml;
            EXPECT_EQ(list->Outlines().size(), c.outlines) << c.xml;
        }
    }
}

// Elements are recorded depth-first, each one after all its descendants, with text and comments
// skipped. In the second case, "a" holds "b" (holding "c") and "d", giving 3, 2, 4, 1, then the
// sibling 5.
TEST(OpmlXml, EveryElementBelowBodyChildrenFirst) {
    const struct {
        std::string body;
        std::vector<std::string> titles;
    } cases[] = {
        {"<outline title=\"outer\"><outline title=\"inner1\"/><outline title=\"inner2\"/></outline>",
         {"inner1", "inner2", "outer"}},
        {"<a title=\"1\"><b title=\"2\"><c title=\"3\"/></b>text<!--c--><d title=\"4\"/></a><e title=\"5\"/>",
         {"3", "2", "4", "1", "5"}},
        {"<group><outline title=\"x\"/></group>", {"x", ""}},  // any element name, one record each
        {"<o title=\"1\"><o title=\"2\"><o title=\"3\"><o title=\"4\"/></o></o></o>", {"4", "3", "2", "1"}},
    };
    for (const auto& c : cases) {
        Reader list;
        // The cases give only the body's contents, so each one is wrapped in a minimal valid list
        // here.
        ASSERT_TRUE(list.LoadXmlBytes("<opml><body>" + c.body + "</body></opml>")) << c.body;
        EXPECT_EQ(Titles(list), c.titles) << c.body;
    }
}

TEST(OpmlXml, AttributesByNameInTheirOrder) {
    // Names are compared over their 50 characters, so two longer attribute
    // names can match one slot: the later one's text stays.
    const std::string name50(50, 'n');
    Reader list;
    // A slot name of exactly 50 characters is accepted; the name-table test shows 51 being
    // refused.
    ASSERT_TRUE(list.SetNodeName(kSlotTitle, name50.c_str()));
    ASSERT_TRUE(list.LoadXmlBytes("<opml><body><outline " + name50 + "1=\"first\" XMLURL=\"no\" xmlurl=\"no\" " +
                                  name50 + "2=\"second\" xmlUrl=\"yes\"/></body></opml>"));
    ASSERT_EQ(list.Outlines().size(), 1u);
    // Both long attributes match the 50 'n' title name, and "second" overwrites "first" because it
    // comes later.
    EXPECT_EQ(list.Outlines()[0].title, "second");
    EXPECT_EQ(list.Outlines()[0].xmlUrl, "yes");  // names are case-sensitive
}

// The cases show the following. Up to 19 characters are kept and 20 are refused. The last
// clickcountip wins, but one that does not fit clears the address. An empty one is skipped. Only a
// "head" read before "body" counts.
TEST(OpmlXml, ClickCountAddressFromTheHead) {
    const struct {
        std::string opml;
        std::string address;
    } cases[] = {
        {"<head><clickcountip>1234567890123456789</clickcountip></head><body/>", "1234567890123456789"},
        {"<head><clickcountip>12345678901234567890</clickcountip></head><body/>", ""},  // 20: refused, not cut
        {"<head><clickcountip>1.1.1.1</clickcountip><clickcountip>2.2.2.2</clickcountip></head><body/>",
         "2.2.2.2"},  // the last one
        {"<head><clickcountip>1.1.1.1</clickcountip><clickcountip>123456789012345678901</clickcountip></head>"
         "<body/>",
         ""},  // a later one that does not fit leaves none
        {"<head><clickcountip>1.1.1.1</clickcountip><clickcountip/></head><body/>", "1.1.1.1"},  // empty: skipped
        {"<head><title/></head><body><clickcountip>1.1.1.1</clickcountip></body>", ""},  // only in "head"
        {"<body/><head><clickcountip>1.1.1.1</clickcountip></head>", ""},
        {"<head><clickcountip>3.3.3.3</clickcountip></head>", "3.3.3.3"},  // read even when the load fails
    };
    for (const auto& c : cases) {
        Reader list;
        ASSERT_TRUE(list.LoadXmlBytes("<opml><head><clickcountip>9.9.9.9</clickcountip></head><body/></opml>"));
        // The result is not checked, because the last case fails to load yet still sets the
        // address.
        list.LoadXmlBytes("<opml>" + c.opml + "</opml>");
        EXPECT_EQ(list.ClickCountIp(), c.address) << c.opml;
    }
}

// A plain COpmlXml, without SetDefaultNodeNames, has no root name to match.
TEST(OpmlXml, NameTableAndFileNames) {
    COpmlXml list;
    EXPECT_FALSE(list.LoadXmlBytes("<opml><body/></opml>"));  // no names yet
    EXPECT_EQ(list.GetError(), kWrongRoot);
    // A null name, or one over 50 characters, is refused for a slot inside the table.
    EXPECT_FALSE(list.SetNodeName(kSlotRoot, nullptr));
    EXPECT_FALSE(list.SetNodeName(kSlotRoot, std::string(51, 'o').c_str()));
    EXPECT_TRUE(list.SetNodeName(kSlotRoot, std::string(50, 'o').c_str()));
    // An index outside the table, whether kOpmlSlotCount or -1, returns true and changes nothing.
    EXPECT_TRUE(list.SetNodeName(kOpmlSlotCount, nullptr));  // outside the table: ignored
    EXPECT_TRUE(list.SetNodeName(-1, "x"));
    // The defaults overwrite the 50-character root name set above, so "<opml>" loads again.
    list.SetDefaultNodeNames();
    EXPECT_TRUE(list.LoadXmlBytes("<opml><body/></opml>"));

    // A null or empty file name fails with kFileNameMissing. A file that does not exist fails with
    // kNotXml, the same as unparseable bytes.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_FALSE(list.LoadXml(name));
        EXPECT_EQ(list.GetError(), kFileNameMissing);
    }
    EXPECT_FALSE(list.LoadXml("feed_no_such_file.opml"));
    EXPECT_EQ(list.GetError(), kNotXml);
}

}  // namespace
}  // namespace vexa
