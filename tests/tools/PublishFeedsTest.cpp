// The publisher's feeds: the demo feed list published into a fresh tree reads
// back as the launcher will read it (subscription list with its version,
// click-count address and outlines; RSS feeds with their fields; pictures in
// the tree), and the build's own demo tree lists the demo feeds.
#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/Text.h"
#include "framework/XmlGate.h"
#include "service/ServiceRules.h"
#include "tests/support/Processes.h"
#include "tools/demo_feeds/LiveFeed.h"
#include "tools/publisher/Publisher.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wininet.h>

#include <set>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

constexpr char kBase[] = "http://127.0.0.1:18080";
constexpr int64_t kPublished = 1228659205;  // Sun, 07 Dec 2008 14:13:25 GMT

std::string ChildText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

bool LoadTreeFile(const std::wstring& path, TiXmlDocument& document) {
    std::vector<unsigned char> bytes;
    return ReadFileBytes(path, bytes, kMaxXmlFileBytes) && LoadXmlBytes(document, std::string(bytes.begin(), bytes.end()));
}

// An RFC 822 date as WinINet reads it, in seconds since 1970 (UTC).
bool ParseHttpDate(const std::string& text, int64_t& seconds) {
    SYSTEMTIME time{};
    FILETIME file{};
    if (text.empty() || !::InternetTimeToSystemTimeA(text.c_str(), &time, 0) || !::SystemTimeToFileTime(&time, &file))
        return false;
    const uint64_t ticks = (static_cast<uint64_t>(file.dwHighDateTime) << 32) | file.dwLowDateTime;
    seconds = static_cast<int64_t>(ticks / 10000000ULL) - 11644473600LL;
    return true;
}

// The tree path of a URL on the content server ("http://host/rss/a.xml" ->
// tree + "rss\a.xml"); empty for a URL elsewhere.
std::wstring TreePath(const std::wstring& tree, const std::string& url) {
    const std::string base = std::string(kBase) + "/";
    if (url.compare(0, base.size(), base) != 0) return L"";
    std::wstring relative = Utf8ToWide(url.substr(base.size()));
    for (wchar_t& c : relative)
        if (c == L'/') c = L'\\';
    return tree + relative;
}

struct Outline {
    std::string title, text, type, xmlUrl, htmlUrl, refreshminute;
};

// The subscription list as the launcher reads it: version comment, root
// "opml", "head" first, then "body" with the outlines.
void ReadList(const std::wstring& path, std::string& version, std::string& clickCountIp, bool& hasClickCountIp,
              std::vector<Outline>& outlines) {
    ASSERT_TRUE(GetFileCommentVersion(ReadFileHead(path, kVersionCommentScanBytes), version));
    TiXmlDocument document;
    ASSERT_TRUE(LoadTreeFile(path, document));
    const TiXmlElement* root = document.RootElement();
    ASSERT_EQ(root->ValueStr(), "opml");
    const TiXmlElement* head = root->FirstChildElement();
    ASSERT_NE(head, nullptr);
    ASSERT_EQ(head->ValueStr(), "head");
    clickCountIp = ChildText(head, "clickcountip");
    hasClickCountIp = head->FirstChildElement("clickcountip") != nullptr;
    const TiXmlElement* body = head->NextSiblingElement();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->ValueStr(), "body");
    for (const TiXmlElement* o = body->FirstChildElement(); o; o = o->NextSiblingElement()) {
        EXPECT_EQ(o->ValueStr(), "outline");
        const auto attribute = [o](const char* name) { return std::string(o->Attribute(name) ? o->Attribute(name) : ""); };
        outlines.push_back({attribute("title"), attribute("text"), attribute("type"), attribute("xmlUrl"),
                            attribute("htmlUrl"), attribute("refreshminute")});
    }
}

class PublishFeeds : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree = FreshTestFolder(L"PublishFeedsTree");
        m_options.outFolder = m_tree;
        m_options.version = "1.0.0.3";
        m_options.baseUrl = kBase;
        m_options.feedList = BuildPath(L"demo-feeds\\feeds.tsv");
        m_options.publishTime = kPublished;
    }

    std::wstring m_tree;
    PublishOptions m_options;
};

TEST_F(PublishFeeds, TheDemoListReadsBackAsTheLauncherReadsIt) {
    std::string error;
    ASSERT_TRUE(vexa::PublishFeeds(m_options, error)) << error;

    std::string version, clickCountIp;
    bool hasClickCountIp = false;
    std::vector<Outline> outlines;
    ASSERT_NO_FATAL_FAILURE(ReadList(m_tree + L"rss\\vexabox.opml", version, clickCountIp, hasClickCountIp, outlines));
    EXPECT_EQ(version, "1.0.0.3");
    EXPECT_EQ(clickCountIp, "127.0.0.1");

    // Two written feeds and the live one, each with its own period.
    ASSERT_EQ(outlines.size(), 3u);
    std::set<std::string> periods;
    int live = 0;
    int withPicture = 0, withDisplayTime = 0, stillWorthShowing = 0;
    for (const Outline& outline : outlines) {
        SCOPED_TRACE(outline.xmlUrl);
        EXPECT_FALSE(outline.title.empty());
        EXPECT_FALSE(outline.text.empty());
        EXPECT_EQ(outline.type, "rss");
        EXPECT_EQ(outline.htmlUrl.rfind(std::string(kBase) + "/pages/", 0), 0u);
        periods.insert(outline.refreshminute);
        if (outline.xmlUrl == std::string(kBase) + kLiveFeedPath) {
            ++live;
            continue;
        }
        TiXmlDocument document;
        ASSERT_TRUE(LoadTreeFile(TreePath(m_tree, outline.xmlUrl), document)) << "the feed is in the tree";
        const TiXmlElement* root = document.RootElement();
        ASSERT_EQ(root->ValueStr(), "rss");
        const TiXmlElement* channel = root->FirstChildElement();
        ASSERT_EQ(channel->ValueStr(), "channel");
        EXPECT_EQ(ChildText(channel, "title"), outline.title);
        EXPECT_FALSE(ChildText(channel, "description").empty());
        EXPECT_EQ(ChildText(channel, "link"), outline.htmlUrl);
        EXPECT_GT(FileSize(TreePath(m_tree, ChildText(channel->FirstChildElement("image"), "url"))), 0)
            << "the channel's picture is in the tree";

        int items = 0;
        for (const TiXmlElement* item = channel->FirstChildElement("item"); item; item = item->NextSiblingElement("item")) {
            ++items;
            SCOPED_TRACE(ChildText(item, "title"));
            for (const char* field : {"title", "link", "description", "author", "guid"})
                EXPECT_FALSE(ChildText(item, field).empty()) << field;
            int64_t pub = 0;
            ASSERT_TRUE(ParseHttpDate(ChildText(item, "pubDate"), pub));
            EXPECT_LE(pub, kPublished) << "nothing is published ahead of the release";
            if (!ChildText(item, "endDate").empty()) {
                int64_t end = 0;
                ASSERT_TRUE(ParseHttpDate(ChildText(item, "endDate"), end));
                EXPECT_GT(end, pub);
                stillWorthShowing += end > kPublished;
            }
            if (!ChildText(item, "displaytime").empty()) {
                ++withDisplayTime;
                EXPECT_GT(std::stoi(ChildText(item, "displaytime")), 0);
            }
            if (!ChildText(item, "image").empty()) {
                ++withPicture;
                std::vector<unsigned char> picture;
                const std::string url = ChildText(item, "image");
                EXPECT_EQ(url.rfind(std::string(kBase) + "/rss/img/", 0), 0u) << url;
                EXPECT_TRUE(ReadFileBytes(TreePath(m_tree, url), picture, 1 << 20) && IsDecodablePicture(picture)) << url;
            }
        }
        EXPECT_GT(items, 0);
    }
    EXPECT_EQ(live, 1);
    EXPECT_EQ(periods.size(), 3u) << "every feed has a period of its own";
    EXPECT_GT(withPicture, 0);
    EXPECT_GT(withDisplayTime, 0);
    EXPECT_GT(stillWorthShowing, 0) << "some item is shown on the launcher's first look";
}

TEST_F(PublishFeeds, CountingOffLeavesTheAddressOutAndTheContentVersionCounts) {
    m_options.clickCountIp = "no";
    m_options.contentVersion = "2.0.0.0";
    std::string error;
    ASSERT_TRUE(vexa::PublishFeeds(m_options, error)) << error;
    std::string version, clickCountIp;
    bool hasClickCountIp = true;
    std::vector<Outline> outlines;
    ASSERT_NO_FATAL_FAILURE(ReadList(m_tree + L"rss\\vexabox.opml", version, clickCountIp, hasClickCountIp, outlines));
    EXPECT_EQ(version, "2.0.0.0");
    EXPECT_FALSE(hasClickCountIp);
    EXPECT_EQ(outlines.size(), 3u);
}

TEST_F(PublishFeeds, RefusesWhatCannotBePublished) {
    const std::wstring lists = FreshTestFolder(L"PublishFeedsLists");
    ASSERT_TRUE(WriteWholeFile(lists + L"bad.tsv", "feed\t/rss/a.xml\t5\tA\t\t\t\nfeed\t/rss/b.xml\t5\tB\t\t\t\n"));
    ASSERT_TRUE(WriteWholeFile(lists + L"nopicture.tsv", "feed\t/rss/a.xml\t5\tA\t\t\tmissing.jpg\n"
                                                          "item\tT\t\t\t\t-1h\t\t\t\n"));
    ASSERT_TRUE(WriteWholeFile(lists + L"notapicture.jpg", "<html>"));
    ASSERT_TRUE(WriteWholeFile(lists + L"notapicture.tsv", "feed\t/rss/a.xml\t5\tA\t\t\t\n"
                                                            "item\tT\t\t\t\t-1h\t\t\tnotapicture.jpg\n"));
    const struct {
        const wchar_t* list;
        std::string clickCountIp;
        const char* error;
    } cases[] = {
        {L"bad.tsv", "127.0.0.1", "feed list line 2"},
        {L"nopicture.tsv", "127.0.0.1", "missing.jpg"},
        {L"notapicture.tsv", "127.0.0.1", "JPEG, GIF or BMP expected"},
        {L"absent.tsv", "127.0.0.1", "cannot read the feed list"},
        {L"bad.tsv", "1234.1234.1234.12345", "more than 19 characters"},
    };
    for (const auto& c : cases) {
        m_options.feedList = lists + c.list;
        m_options.clickCountIp = c.clickCountIp;
        std::string error;
        EXPECT_FALSE(vexa::PublishFeeds(m_options, error)) << WideToUtf8(c.list);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(FileSize(m_tree + L"rss\\vexabox.opml"), -1) << "no list names a feed that was not written";
    }
}

// The build publishes the demo feeds into its own server tree.
TEST(DemoTree, ListsTheDemoFeedsAndTheLiveFeed) {
    const std::wstring tree = BuildPath(L"server\\");
    std::string version, clickCountIp;
    bool hasClickCountIp = false;
    std::vector<Outline> outlines;
    ASSERT_NO_FATAL_FAILURE(ReadList(tree + L"rss\\vexabox.opml", version, clickCountIp, hasClickCountIp, outlines));
    EXPECT_FALSE(version.empty());
    ASSERT_EQ(outlines.size(), 3u);
    for (const Outline& outline : outlines) {
        const size_t path = outline.xmlUrl.find("/rss/");
        ASSERT_NE(path, std::string::npos) << outline.xmlUrl;
        if (outline.xmlUrl.substr(path) == kLiveFeedPath) continue;
        std::wstring file = Utf8ToWide(outline.xmlUrl.substr(path + 1));
        for (wchar_t& c : file)
            if (c == L'/') c = L'\\';
        EXPECT_GT(FileSize(tree + file), 0) << outline.xmlUrl;
    }
}

}  // namespace
}  // namespace vexa::test
