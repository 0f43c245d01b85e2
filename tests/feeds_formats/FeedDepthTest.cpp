// Every feed reader refuses a file nested 100 000 levels deep, and one over
// the size cap, on a thread with a small stack; and the fuzz checks replay
// their regression inputs.
#include "feeds/OpmlXml.h"
#include "feeds/PopedXml.h"
#include "feeds/RssXml.h"
#include "fuzz/FuzzCheck.h"
#include "tests/portable/SmallStack.h"
#include "tests/feeds_formats/FeedTestFiles.h"

#include <functional>
#include <string>
#include <vector>


namespace vexa {
namespace {

using test::kNotXml;
using test::LoadFromFile;
using test::Repeat;

using test::RunOnSmallStack;

// Each reader on `xml`, from bytes and from a file: all must refuse it as
// not XML.
std::vector<std::string> Refusals(const std::string& opml, const std::string& rss, const std::string& poped) {
    std::vector<std::string> failures;
    auto expectRefused = [&](const char* reader, bool loaded, const std::string& error) {
        if (loaded) failures.push_back(std::string(reader) + " loaded it");
        else if (error != kNotXml) failures.push_back(std::string(reader) + ": " + error);
    };
    COpmlXml list;
    list.SetDefaultNodeNames();
    expectRefused("subscription list, bytes", list.LoadXmlBytes(opml), list.GetError());
    expectRefused("subscription list, file", LoadFromFile(list, opml, "feed_deep.opml"), list.GetError());
    CRssXml feed;
    expectRefused("feed, bytes", feed.LoadXmlBytes(rss), feed.GetError());
    CRssXml feedFile;
    expectRefused("feed, file", LoadFromFile(feedFile, rss, "feed_deep.rss"), feedFile.GetError());
    // The record hands out a copy of its error text: take it after the load.
    CPopedXml record;
    bool loaded = record.LoadXmlBytes(poped);
    expectRefused("shown record, bytes", loaded, record.GetError());
    loaded = LoadFromFile(record, poped, "feed_deep_poped.xml");
    expectRefused("shown record, file", loaded, record.GetError());
    return failures;
}

TEST(FeedXmlGate, EveryReaderRefusesAFileNested100000Levels) {
    constexpr int kDepth = 100000;
    auto nested = [&](const std::string& open, const std::string& close) {
        return open + Repeat("<outline>", kDepth) + Repeat("</outline>", kDepth) + close;
    };
    std::vector<std::string> failures;
    ASSERT_TRUE(RunOnSmallStack(
        [&] {
            failures = Refusals(nested("<opml><body>", "</body></opml>"),
                                nested("<rss><channel><item>", "</item></channel></rss>"),
                                nested("<ids><id>", "</id></ids>"));
        },
        256 * 1024));
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(FeedXmlGate, EveryReaderRefusesAFileOverTheCap) {
    const std::string pad(5 * 1024 * 1024, ' ');
    const std::vector<std::string> failures =
        Refusals("<opml><body><outline/>" + pad + "</body></opml>",
                 "<rss><channel><item><title>t</title></item>" + pad + "</channel></rss>",
                 "<ids><id>1</id>" + pad + "</ids>");
    EXPECT_TRUE(failures.empty()) << failures.front();
}

TEST(FuzzRegressions, FeedReadersAndDates) {
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckOpmlXml, "opml_xml"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckRssXml, "rss_xml"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckPopedXml, "poped_xml"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckGmtTime, "gmt_time"), "");
    // The XML inputs every XML target shares.
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckOpmlXml, "xml"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckRssXml, "xml"), "");
    EXPECT_EQ(fuzz::ReplayRegressions(fuzz::CheckPopedXml, "xml"), "");
}

}  // namespace
}  // namespace vexa
