// The demo feeds: GMT dates, the feed list's rules, the RSS and OPML texts
// as the launcher's TinyXML readers see them, and the live feed's stamps.
#include "framework/XmlGate.h"
#include "service/ServiceRules.h"
#include "tools/demo_feeds/FeedList.h"
#include "tools/demo_feeds/LiveFeed.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

// Works like the lookup above: a null parent, a missing element or missing text each give an empty
// string.
std::string ChildText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

// The channel of a feed text, the way the launcher reaches it: root "rss",
// then its first child element.
const TiXmlElement* LoadChannel(TiXmlDocument& document, const std::string& text) {
    if (!LoadXmlBytes(document, text)) return nullptr;
    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "rss") return nullptr;
    // Only the first child element counts. A channel element placed after any other element is not
    // found, and the result is null.
    const TiXmlElement* channel = root->FirstChildElement();
    return channel && channel->ValueStr() == "channel" ? channel : nullptr;
}

// Collects only the item elements, in document order. The channel's own title, link and image
// elements are passed over.
std::vector<const TiXmlElement*> Items(const TiXmlElement* channel) {
    std::vector<const TiXmlElement*> items;
    for (const TiXmlElement* item = channel->FirstChildElement("item"); item; item = item->NextSiblingElement("item"))
        items.push_back(item);
    return items;
}

// The cases cover the epoch, a leap day, 2^31 seconds, a negative time, and both ends of the
// range. Times far outside the range come out clamped to the first second of year 1 and the last
// second of year 9999.
TEST(GmtDate, IsWrittenInTheFormOfFeedsAndHttp) {
    const struct {
        UnixTime time;
        const char* text;
    } cases[] = {
        {0, "Thu, 01 Jan 1970 00:00:00 GMT"},
        {1228659205, "Sun, 07 Dec 2008 14:13:25 GMT"},
        {951782400, "Tue, 29 Feb 2000 00:00:00 GMT"},
        {2147483648LL, "Tue, 19 Jan 2038 03:14:08 GMT"},
        {4102444799LL, "Thu, 31 Dec 2099 23:59:59 GMT"},
        {-1, "Wed, 31 Dec 1969 23:59:59 GMT"},
        {-1000000000000LL, "Mon, 01 Jan 0001 00:00:00 GMT"},
        {1000000000000LL, "Fri, 31 Dec 9999 23:59:59 GMT"},
    };
    // The time is streamed after a failure so the failing case can be seen.
    for (const auto& c : cases) EXPECT_EQ(FormatGmtDate(c.time), c.text) << c.time;
}

// An offset needs a sign, digits and one unit from s, m, h or d, with no space between. +400d is
// 400 × 86400 = 34560000 seconds and passes, while +401d fails. +1234567s is refused too.
TEST(FeedList, TimeOffsets) {
    const struct {
        const char* text;
        bool ok;
        UnixTime seconds;
    } cases[] = {
        {"-3h", true, -10800}, {"+30d", true, 2592000}, {"+90m", true, 5400}, {"+0s", true, 0},
        {"+400d", true, 34560000}, {"+401d", false, 0}, {"3h", false, 0}, {"-h", false, 0}, {"+3x", false, 0},
        {"+3 h", false, 0}, {"", false, 0}, {"+-3h", false, 0}, {"+1234567s", false, 0},
    };
    for (const auto& c : cases) {
        // seconds starts at 77 and is checked only on success, so what a failed parse leaves in it
        // is not fixed.
        UnixTime seconds = 77;
        EXPECT_EQ(ParseTimeOffset(c.text, seconds), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

// The list includes a byte order mark, a comment, CRLF and LF endings and a blank line. The first
// item's title holds & and < to test escaping. The second item has a full link and only its
// pubDate filled in. The live line has six fields, and no item follows it.
const char kGoodList[] =
    "\xEF\xBB\xBF# a comment\r\n"
    "feed\t/rss/a.xml\t5\t频道 A\t/pages/a.html\t关于 A\tpics/logo.jpg\r\n"
    "item\t第一条 & <one>\t/pages/one.html\t说明 one\t编辑\t-3h\t+30d\t12\tpics/one.jpg\n"
    "item\tTwo\thttp://elsewhere.example/two\t\t\t-2d\t\t\t\n"
    "\n"
    "live\t/rss/live.xml\t1\t直播\t/pages/news.html\tLive\n"
    "feed\t/rss/b.xml\t30\tB\t\t\t\n"
    "item\tThree\t\t\t\t-1m\t\t\t\n";

TEST(FeedList, ReadsFeedsItemsAndLiveFeeds) {
    std::vector<DemoFeed> feeds;
    std::string error;
    ASSERT_TRUE(ReadFeedList(kGoodList, feeds, error)) << error;
    ASSERT_EQ(feeds.size(), 3u);
    EXPECT_FALSE(feeds[0].live);
    EXPECT_EQ(feeds[0].path, "/rss/a.xml");
    EXPECT_EQ(feeds[0].title, "频道 A");
    EXPECT_EQ(feeds[0].picture, "pics/logo.jpg");
    ASSERT_EQ(feeds[0].items.size(), 2u);
    EXPECT_EQ(feeds[0].items[0].title, "第一条 & <one>");
    // -3h is stored as -10800 seconds, counted from the publish time that is supplied when the
    // texts are made.
    EXPECT_EQ(feeds[0].items[0].pubOffset, -10800);
    EXPECT_TRUE(feeds[0].items[0].hasEndDate);
    // +30d is kept as 30 × 86400 = 2592000 seconds.
    EXPECT_EQ(feeds[0].items[0].endOffset, 30 * 86400);
    EXPECT_EQ(feeds[0].items[0].displaytime, "12");
    // An empty end field means the item has no end date, not an offset of zero.
    EXPECT_FALSE(feeds[0].items[1].hasEndDate);
    EXPECT_TRUE(feeds[1].live);
    EXPECT_EQ(feeds[1].refreshminute, "1");
    // The live line is followed by no item, and its feed holds none.
    EXPECT_TRUE(feeds[1].items.empty());
    EXPECT_EQ(feeds[2].items.size(), 1u);
}

TEST(FeedList, RefusesWhatTheLauncherCouldNotUse) {
    const std::string feedA = "feed\t/rss/a.xml\t5\tA\t\t\t\n";
    const std::string item = "item\tT\t\t\t\t-1h\t\t\t\n";
    // The cases show the rules: items may follow only a feed line, every feed needs at least one
    // item, and paths have the form /rss/NAME.xml and compare without case. Links must be ASCII,
    // endDate must come later than pubDate, displaytime must be a whole number, and pictures may
    // not share a name across folders.
    const struct {
        std::string list;
        const char* error;
    } cases[] = {
        {"", "holds no feed"},
        {"# only a comment\n", "holds no feed"},
        {item + feedA + item, "line 1: an item must follow a feed line"},
        {"live\t/rss/l.xml\t1\tL\t\t\n" + item, "line 2: an item must follow a feed line"},
        {"news\t/rss/a.xml\t5\tA\t\t\t\n" + item, "line 1: unknown kind"},
        {"feed\t/rss/a.xml\t5\tA\t\t\n" + item, "line 1: expected 7 tab-separated fields, found 6"},
        {feedA + "item\tT\t\t\t\t-1h\t\t\n", "line 2: expected 9"},
        {"feed\t/rss/sub/a.xml\t5\tA\t\t\t\n" + item, "/rss/NAME.xml"},
        {"feed\t/feeds/a.xml\t5\tA\t\t\t\n" + item, "/rss/NAME.xml"},
        {"feed\t/rss/a.txt\t5\tA\t\t\t\n" + item, "/rss/NAME.xml"},
        {"feed\t/rss/../a.xml\t5\tA\t\t\t\n" + item, "plain server path"},
        {"live\trss/l.xml\t1\tL\t\t\n", "plain server path"},
        {"feed\t/rss/a.xml\t0\tA\t\t\t\n" + item, "refreshminute"},
        {"feed\t/rss/a.xml\tfive\tA\t\t\t\n" + item, "refreshminute"},
        {"feed\t/rss/a.xml\t5\t\t\t\t\n" + item, "the title is empty"},
        {"feed\t/rss/a.xml\t5\tA\t/页面.html\t\t\n" + item, "plain ASCII"},
        {feedA + item + "feed\t/rss/A.XML\t5\tA2\t\t\t\n" + item, "line 3: another feed already has the path"},
        {feedA + "feed\t/rss/b.xml\t5\tB\t\t\t\n" + item, "line 2: the feed before this line holds no item"},
        {feedA + item + "feed\t/rss/b.xml\t5\tB\t\t\t\n", "the last feed of the list holds no item"},
        {feedA + "item\t\t\t\t\t-1h\t\t\t\n", "line 2: the title is empty"},
        {feedA + "item\tT\t/新闻.html\t\t\t-1h\t\t\t\n", "plain ASCII"},
        {feedA + "item\tT\t\t\t\t\t\t\t\n", "pubDate"},
        {feedA + "item\tT\t\t\t\t-1h\t-2h\t\t\n", "endDate"},
        {feedA + "item\tT\t\t\t\t-1h\t-1h\t\t\n", "endDate"},
        {feedA + "item\tT\t\t\t\t-1h\t\t1.5\t\n", "displaytime"},
        {feedA + "item\tT\t\t\t\t-1h\t\t\ta b.jpg\n", "unsuitable picture file name"},
        {feedA + "item\tT\t\t\t\t-1h\t\t\t.hidden.jpg\n", "unsuitable picture file name"},
        {"feed\t/rss/a.xml\t5\tA\t\t\tone/x.jpg\n" + std::string("item\tT\t\t\t\t-1h\t\t\ttwo/X.jpg\n"),
         "two pictures share the name"},
    };
    // A refused list leaves feeds empty, even when the earlier lines were valid.
    for (const auto& c : cases) {
        std::vector<DemoFeed> feeds;
        std::string error;
        EXPECT_FALSE(ReadFeedList(c.list, feeds, error)) << c.list;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.list << " -> " << error;
        EXPECT_TRUE(feeds.empty()) << c.list;
    }
}

// The same picture path for the feed and for an item is accepted. Only different pictures with the
// same name are refused.
TEST(FeedList, OnePictureMayServeSeveralItems) {
    std::vector<DemoFeed> feeds;
    std::string error;
    EXPECT_TRUE(ReadFeedList("feed\t/rss/a.xml\t5\tA\t\t\tp/x.jpg\nitem\tT\t\t\t\t-1h\t\t\tp/x.jpg\n", feeds, error))
        << error;
}

TEST(FeedTexts, ReadBackAsTheLauncherReadsThem) {
    std::vector<DemoFeed> feeds;
    std::string error;
    ASSERT_TRUE(ReadFeedList(kGoodList, feeds, error)) << error;
    // Item dates are offsets from this time: -3h gives a pubDate three hours earlier, +30d gives
    // an endDate thirty days later, and -2d gives two days earlier.
    const UnixTime published = 1228659205;
    FeedChannelText channel;
    std::vector<FeedItemText> texts;
    // Server paths get the base prepended. As the expected values show, each picture is served
    // from /rss/img/ by its file name alone.
    MakeFeedTexts(feeds[0], "http://127.0.0.1:18080", published, channel, texts);

    TiXmlDocument document;
    const TiXmlElement* element = LoadChannel(document, WriteRssText(channel, texts));
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(document.RootElement()->Attribute("version"), "2.0");
    EXPECT_EQ(ChildText(element, "title"), "频道 A");
    EXPECT_EQ(ChildText(element, "link"), "http://127.0.0.1:18080/pages/a.html");
    EXPECT_EQ(ChildText(element, "description"), "关于 A");
    // pics/logo.jpg becomes /rss/img/logo.jpg, because the folder is dropped.
    EXPECT_EQ(ChildText(element->FirstChildElement("image"), "url"), "http://127.0.0.1:18080/rss/img/logo.jpg");

    const std::vector<const TiXmlElement*> items = Items(element);
    ASSERT_EQ(items.size(), 2u);
    // The & and < come back as written, which shows the writer escaped them in a form TinyXML
    // reads back.
    EXPECT_EQ(ChildText(items[0], "title"), "第一条 & <one>");
    EXPECT_EQ(ChildText(items[0], "link"), "http://127.0.0.1:18080/pages/one.html");
    EXPECT_EQ(ChildText(items[0], "description"), "说明 one");
    EXPECT_EQ(ChildText(items[0], "author"), "编辑");
    EXPECT_EQ(ChildText(items[0], "pubDate"), "Sun, 07 Dec 2008 11:13:25 GMT");
    EXPECT_EQ(ChildText(items[0], "endDate"), "Tue, 06 Jan 2009 14:13:25 GMT");
    EXPECT_EQ(ChildText(items[0], "displaytime"), "12");
    EXPECT_EQ(ChildText(items[0], "image"), "http://127.0.0.1:18080/rss/img/one.jpg");
    // The guid is the feed URL with the item's number, counted from 1, as its fragment.
    EXPECT_EQ(ChildText(items[0], "guid"), "http://127.0.0.1:18080/rss/a.xml#1");
    // A full link stays as it is; empty fields are left out.
    EXPECT_EQ(ChildText(items[1], "link"), "http://elsewhere.example/two");
    EXPECT_EQ(ChildText(items[1], "pubDate"), "Fri, 05 Dec 2008 14:13:25 GMT");
    // An empty field in the list produces no element at all, not an empty one.
    for (const char* absent : {"description", "author", "endDate", "displaytime", "image"})
        EXPECT_EQ(items[1]->FirstChildElement(absent), nullptr) << absent;
}

TEST(FeedTexts, TheSubscriptionListCarriesVersionAddressAndOutlines) {
    std::vector<DemoFeed> feeds;
    std::string error;
    ASSERT_TRUE(ReadFeedList(kGoodList, feeds, error)) << error;
    std::vector<OpmlEntryText> entries;
    for (const DemoFeed& feed : feeds) entries.push_back(MakeOpmlEntry(feed, "http://h:1"));

    // The list is written both with and without a click-count address. An empty address leaves out
    // the clickcountip element.
    for (const std::string address : {"127.0.0.1", ""}) {
        const std::string text = WriteOpmlText("1.0.0.9", "订阅", address, entries);
        std::string version;
        // The version is read back from the comment at the head of the text.
        EXPECT_TRUE(GetFileCommentVersion(text, version));
        EXPECT_EQ(version, "1.0.0.9");

        TiXmlDocument document;
        ASSERT_TRUE(LoadXmlBytes(document, text));
        const TiXmlElement* root = document.RootElement();
        ASSERT_EQ(root->ValueStr(), "opml");
        const TiXmlElement* head = root->FirstChildElement();
        ASSERT_EQ(head->ValueStr(), "head");
        EXPECT_EQ(ChildText(head, "clickcountip"), address);
        EXPECT_EQ(head->FirstChildElement("clickcountip") != nullptr, !address.empty());
        const TiXmlElement* body = head->NextSiblingElement();
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->ValueStr(), "body");

        std::vector<const TiXmlElement*> outlines;
        for (const TiXmlElement* o = body->FirstChildElement(); o; o = o->NextSiblingElement()) outlines.push_back(o);
        ASSERT_EQ(outlines.size(), 3u);
        // There is one row per feed in list order, the live feed included: title, xmlUrl, htmlUrl
        // and refreshminute. Feed B has no page, so its htmlUrl attribute is present but empty.
        const char* expected[][4] = {
            {"频道 A", "http://h:1/rss/a.xml", "http://h:1/pages/a.html", "5"},
            {"直播", "http://h:1/rss/live.xml", "http://h:1/pages/news.html", "1"},
            {"B", "http://h:1/rss/b.xml", "", "30"},
        };
        for (size_t i = 0; i < outlines.size(); ++i) {
            EXPECT_EQ(outlines[i]->ValueStr(), "outline");
            EXPECT_STREQ(outlines[i]->Attribute("title"), expected[i][0]);
            EXPECT_STREQ(outlines[i]->Attribute("type"), "rss");
            EXPECT_STREQ(outlines[i]->Attribute("xmlUrl"), expected[i][1]);
            EXPECT_STREQ(outlines[i]->Attribute("htmlUrl"), expected[i][2]);
            EXPECT_STREQ(outlines[i]->Attribute("refreshminute"), expected[i][3]);
            // text is only required to be present, whatever its value.
            EXPECT_NE(outlines[i]->Attribute("text"), nullptr);
        }
    }
}

TEST(FeedTexts, VersionsThatCannotStandInAComment) {
    // The version is written inside an XML comment, where "--" may not occur and a trailing '-' is
    // not allowed. Empty and 65-character versions are refused as well.
    EXPECT_TRUE(IsCommentableVersion("1.0.0.1"));
    for (const std::string& bad : std::vector<std::string>{"", "1--2", "1.0-", std::string(65, '1')})
        EXPECT_FALSE(IsCommentableVersion(bad)) << bad;
}

// Holds the fields of a live item that the checks compare. Equality covers all of them, so an item
// repeated unchanged between answers compares equal.
struct LiveItem {
    std::string title, link, description, pubDate, guid;
    bool operator==(const LiveItem& o) const {
        return title == o.title && link == o.link && description == o.description && pubDate == o.pubDate &&
               guid == o.guid;
    }
};

// Parses the live feed as answered at `now`. If the parse fails, a test failure is recorded and no
// items are returned.
std::vector<LiveItem> LiveItemsAt(UnixTime now) {
    TiXmlDocument document;
    const TiXmlElement* channel = LoadChannel(document, LiveFeedText(now, "http://127.0.0.1:18080"));
    EXPECT_NE(channel, nullptr);
    std::vector<LiveItem> out;
    if (!channel) return out;
    EXPECT_FALSE(ChildText(channel, "title").empty());
    for (const TiXmlElement* item : Items(channel)) {
        out.push_back({ChildText(item, "title"), ChildText(item, "link"), ChildText(item, "description"),
                       ChildText(item, "pubDate"), ChildText(item, "guid")});
    }
    return out;
}

// Every answer's items lie on the next whole minutes after the clock that
// stamped it: later than the Date of the same answer, by at most two minutes.
TEST(LiveFeed, ItemsAreStampedOnTheNextWholeMinutes) {
    const UnixTime minute = 1228659180;  // Sun, 07 Dec 2008 14:13:00 GMT
    // The times tested are exactly on a minute, one second after it, the last second of that
    // minute, and the last second from the date test above.
    for (const UnixTime now : {minute, minute + 1, minute + 59, UnixTime{4102444799LL}}) {
        const UnixTime first = FirstLiveStamp(now);
        // Strictly later, so a time exactly on a minute moves on to the next stamp: 1228659180
        // gives 1228659240, as the last check shows.
        EXPECT_GT(first, now);
        EXPECT_LE(first, now + kLiveItemSpacing);
        EXPECT_EQ(first % kLiveItemSpacing, 0);
        const std::vector<LiveItem> items = LiveItemsAt(now);
        ASSERT_EQ(items.size(), static_cast<size_t>(kLiveItemCount));
        for (int i = 0; i < kLiveItemCount; ++i) {
            // Item i is stamped i spacings after the first stamp, so the items follow one another
            // at fixed steps.
            EXPECT_EQ(items[i].pubDate, FormatGmtDate(first + i * kLiveItemSpacing)) << now;
            EXPECT_FALSE(items[i].title.empty());
            EXPECT_EQ(items[i].link.rfind("http://127.0.0.1:18080/pages/", 0), 0u) << items[i].link;
        }
    }
    EXPECT_EQ(LiveItemsAt(minute)[0].pubDate, "Sun, 07 Dec 2008 14:14:00 GMT");
}

// The launcher tells items apart by title and pubDate: within a minute every
// answer holds the same items; a minute later the newer one is repeated
// unchanged and one new item follows, so nothing is shown twice and one
// notice comes each minute.
TEST(LiveFeed, AnItemKeepsItsKeyFromAnswerToAnswer) {
    const UnixTime minute = 1228659180;
    const std::vector<LiveItem> first = LiveItemsAt(minute + 5);
    // 5 and 58 seconds into the same minute give identical items, so the stamps depend only on the
    // minute.
    EXPECT_TRUE(LiveItemsAt(minute + 58) == first);
    const std::vector<LiveItem> next = LiveItemsAt(minute + 65);
    // At 65 seconds the next minute has begun. With exactly two items, the earlier second item
    // moves to the front and one new item follows it.
    ASSERT_EQ(next.size(), 2u);
    EXPECT_TRUE(next[0] == first[1]);
    // The new item differs in both pubDate and guid, so it cannot be taken for the old one.
    EXPECT_NE(next[1].pubDate, first[1].pubDate);
    EXPECT_NE(next[1].guid, first[1].guid);
    // The titles take turns, so consecutive notices differ.
    EXPECT_NE(next[1].title, next[0].title);
}

}  // namespace
}  // namespace vexa
