// The feed reader: the channel, its image and its items, the refused files
// with their error texts, and how empty and repeated elements read.
#include "feeds/RssXml.h"
#include "tests/feeds_formats/FeedTestFiles.h"

#include <cstdint>
#include <string>

namespace vexa {
namespace {

using test::kFileNameMissing;
using test::kNotRss;
using test::kNotXml;
using test::kWrongRoot;
using test::LoadFromFile;

// The document is read through a file. Entities and CDATA come out decoded, ttl, width and height
// become numbers, and unknown elements such as "other" and "comments" are ignored.
TEST(RssXml, ReadsTheChannelItsImageAndItsItems) {
    CRssXml feed;
    ASSERT_TRUE(LoadFromFile(
        feed,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
        "<title>新闻 &amp; 体育</title><description>d</description><link>http://h/</link>"
        "<lastBuildDate>Tue, 09 Dec 2008 08:00:00 +0800</lastBuildDate><generator>g</generator>"
        "<language>zh-cn</language><ttl>15</ttl>"
        "<image><url>http://h/logo.png</url><title>Logo</title><link>http://h/l</link>"
        "<description>the logo</description><width>88</width><height>31</height><other>x</other></image>"
        "<item><title>A</title><link>http://h/a</link><description>text of A</description><author>me</author>"
        "<pubDate>Sun, 07 Dec 2008 14:13:25 GMT</pubDate><guid>g1</guid><displaytime>20</displaytime>"
        "<image>http://h/a.jpg</image><endDate>Wed, 31 Dec 2008 23:59:59 GMT</endDate><comments>x</comments></item>"
        "<item><title><![CDATA[B < C]]></title></item>"
        "</channel></rss>",
        "feed_full.rss"));
    const RssChannel& channel = feed.Channel();
    EXPECT_EQ(channel.title, "新闻 & 体育");
    EXPECT_EQ(channel.description, "d");
    EXPECT_EQ(channel.link, "http://h/");
    EXPECT_EQ(channel.lastBuildDate, "Tue, 09 Dec 2008 08:00:00 +0800");
    EXPECT_EQ(channel.generator, "g");
    EXPECT_EQ(channel.language, "zh-cn");
    // ttl is stored as a number, unlike an item's displaytime, which stays text.
    EXPECT_EQ(channel.ttl, 15);
    // The channel's image has child elements ...
    EXPECT_EQ(channel.image.url, "http://h/logo.png");
    EXPECT_EQ(channel.image.link, "http://h/l");
    EXPECT_EQ(channel.image.description, "the logo");
    EXPECT_EQ(channel.image.width, 88);
    EXPECT_EQ(channel.image.height, 31);
    EXPECT_EQ(channel.image.title, "");  // never read
    ASSERT_EQ(feed.Items().size(), 2u);
    const RssItem& a = feed.Items()[0];
    EXPECT_EQ(a.title, "A");
    EXPECT_EQ(a.link, "http://h/a");
    EXPECT_EQ(a.description, "text of A");
    EXPECT_EQ(a.author, "me");
    EXPECT_EQ(a.pubDate, "Sun, 07 Dec 2008 14:13:25 GMT");
    EXPECT_EQ(a.guid, "g1");
    EXPECT_EQ(a.displaytime, "20");
    EXPECT_EQ(a.image, "http://h/a.jpg");  // ... an item's image is a plain URL
    EXPECT_EQ(a.endDate, "Wed, 31 Dec 2008 23:59:59 GMT");
    // CDATA content is taken as it stands, so the "<" inside it survives.
    EXPECT_EQ(feed.Items()[1].title, "B < C");
}

// The error text names the stage that failed. Unparseable input, or input without an element,
// gives kNotXml. A root other than exactly "rss" gives kNotRss. A root whose first child element
// is not "channel", or that has no child element, gives kWrongRoot.
TEST(RssXml, RefusedFiles) {
    const struct {
        std::string xml;
        const char* error;
    } cases[] = {
        {"<feed><entry/></feed>", kNotRss},
        {"<RSS><channel/></RSS>", kNotRss},
        {"<rss><head/><channel><item><title>t</title></item></channel></rss>", kWrongRoot},
        {"<rss>text<!--only--></rss>", kWrongRoot},
        {"<rss/>", kWrongRoot},
        {"", kNotXml},
        {"<rss><channel>", kNotXml},
        {"<!-- a comment and no element -->", kNotXml},
    };
    for (const auto& c : cases) {
        CRssXml fromBytes, fromFile;
        EXPECT_FALSE(fromBytes.LoadXmlBytes(c.xml)) << c.xml;
        EXPECT_FALSE(LoadFromFile(fromFile, c.xml, "feed_refused.rss")) << c.xml;
        EXPECT_EQ(fromBytes.GetError(), c.error) << c.xml;
        EXPECT_EQ(fromFile.GetError(), c.error) << c.xml;
        // A refused load leaves no items behind.
        EXPECT_TRUE(fromBytes.Items().empty());
    }
    CRssXml feed;
    // A null file name fails before any reading; a file that does not exist reports kNotXml.
    EXPECT_FALSE(feed.LoadXml(nullptr));
    EXPECT_EQ(feed.GetError(), kFileNameMissing);
    EXPECT_FALSE(feed.LoadXml("feed_no_such_file.rss"));
    EXPECT_EQ(feed.GetError(), kNotXml);
}

// An item with no child node at all makes no record, while one holding only text does, which gives
// three records here.
TEST(RssXml, EmptyAndRepeatedElements) {
    CRssXml feed;
    ASSERT_TRUE(feed.LoadXmlBytes(
        "<rss><channel><title>first</title><title>second</title><title/><link></link>"
        "<item></item><item/>"                                                   // no children: no record
        "<item><title></title><pubDate>Mon, 09 Dec</pubDate></item>"             // an empty title stays empty
        "<item><title>x</title><title>y</title><unknown>z</unknown></item>"      // the later one stays
        "<item>only text</item>"                                                 // a child node: a record
        "</channel><channel><title>other</title></channel></rss>"));
    // "second" stays because the later title overwrites the first, while the empty <title/> after
    // it leaves the value as it was. The second channel is never read.
    EXPECT_EQ(feed.Channel().title, "second");
    EXPECT_EQ(feed.Channel().link, "");
    ASSERT_EQ(feed.Items().size(), 3u);
    EXPECT_EQ(feed.Items()[0].title, "");
    EXPECT_EQ(feed.Items()[0].pubDate, "Mon, 09 Dec");
    EXPECT_EQ(feed.Items()[1].title, "y");
    EXPECT_EQ(feed.Items()[2].title, "");

    // A second load on the same object starts from an empty channel and no items.
    ASSERT_TRUE(feed.LoadXmlBytes("<rss><channel/></rss>"));
    EXPECT_TRUE(feed.Items().empty());
    EXPECT_EQ(feed.Channel().title, "");  // nothing left of the load before
}

// Each case reads as a leading decimal number. Spaces before it are skipped and a sign is taken.
// Reading stops at the first non-digit, no digits give 0, and too large a value clamps:
// "99999999999" gives INT32_MAX.
TEST(RssXml, NumbersAreDecimalValues) {
    const struct {
        std::string text;
        int32_t value;
    } cases[] = {
        {"15", 15}, {" 7 minutes", 7}, {"-5", -5}, {"abc", 0}, {"99999999999", INT32_MAX}, {"+3", 3},
    };
    for (const auto& c : cases) {
        CRssXml feed;
        ASSERT_TRUE(feed.LoadXmlBytes("<rss><channel><ttl>" + c.text + "</ttl><image><width>" + c.text +
                                      "</width><height>" + c.text + "</height></image></channel></rss>"));
        EXPECT_EQ(feed.Channel().ttl, c.value) << c.text;
        EXPECT_EQ(feed.Channel().image.width, c.value) << c.text;
        EXPECT_EQ(feed.Channel().image.height, c.value) << c.text;
    }
}

}  // namespace
}  // namespace vexa
