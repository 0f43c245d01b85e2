// The demo content server as the launcher and the player meet it through
// WinINet: every answer carries a Date header the platform reads, the live
// feed's items are always newer than the Date of the same answer, and each
// of the build's server trees serves its channel package, the channel
// pictures and every page of the player's panel with its content type.
#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/Text.h"
#include "framework/XmlGate.h"
#include "tests/support/Processes.h"
#include "tests/tools/ChannelPackage.h"
#include "tests/tools/DemoServerClient.h"
#include "tools/demo_feeds/LiveFeed.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

class DemoServer : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring tree = FreshTestFolder(L"DemoServerTree");
        ASSERT_TRUE(CreateFolderChain(tree + L"rss\\"));
        ASSERT_TRUE(WriteWholeFile(tree + L"rss\\vexabox.opml", "<?xml version=\"1.0\"?><!--1--><opml/>"));
        ASSERT_NO_FATAL_FAILURE(StartDemoServer(tree, "/rss/vexabox.opml", m_server, m_base));
    }

    std::unique_ptr<TestProcess> m_server;
    std::string m_base;
};

TEST_F(DemoServer, FilesOfTheTreeCarryTheServersDate) {
    SYSTEMTIME now{};
    ::GetSystemTime(&now);
    const Answer list = Fetch(m_base + "/rss/vexabox.opml");
    ASSERT_EQ(list.status, 200u);
    ASSERT_NE(list.date, -1) << "the launcher takes the server's time from this answer";
    EXPECT_LE(std::llabs(list.date - Seconds(now)), 300) << "the Date header tells the time";
}

TEST_F(DemoServer, TheLiveFeedIsAlwaysNewerThanItsAnswer) {
    const Answer feed = Fetch(m_base + kLiveFeedPath);
    ASSERT_EQ(feed.status, 200u);
    ASSERT_NE(feed.date, -1);
    TiXmlDocument document;
    ASSERT_TRUE(LoadXmlBytes(document, feed.body));
    const TiXmlElement* root = document.RootElement();
    ASSERT_EQ(root->ValueStr(), "rss");
    const TiXmlElement* channel = root->FirstChildElement();
    ASSERT_EQ(channel->ValueStr(), "channel");
    std::vector<int64_t> stamps;
    for (const TiXmlElement* item = channel->FirstChildElement("item"); item; item = item->NextSiblingElement("item")) {
        const TiXmlElement* pubDate = item->FirstChildElement("pubDate");
        ASSERT_TRUE(pubDate && pubDate->GetText());
        SYSTEMTIME time{};
        ASSERT_TRUE(::InternetTimeToSystemTimeA(pubDate->GetText(), &time, 0)) << pubDate->GetText();
        stamps.push_back(Seconds(time));
        const TiXmlElement* link = item->FirstChildElement("link");
        ASSERT_TRUE(link && link->GetText());
        EXPECT_EQ(std::string(link->GetText()).rfind(m_base + "/pages/", 0), 0u) << link->GetText();
    }
    ASSERT_EQ(stamps.size(), static_cast<size_t>(kLiveItemCount));
    for (size_t i = 0; i < stamps.size(); ++i) {
        EXPECT_GT(stamps[i], feed.date) << "item " << i;
        EXPECT_LE(stamps[i], feed.date + kLiveItemCount * kLiveItemSpacing) << "item " << i;
        if (i > 0) {
            EXPECT_EQ(stamps[i] - stamps[i - 1], kLiveItemSpacing);
        }
    }
}

// The server on one of the build's trees, as the player reaches it: the
// version file and the package, every picture and page the channel file
// names (a picture's query and all), and the panel's fixed pages, the first
// chat room with the double slash the player asks for it with. Each answer
// is 200 with the file's bytes and its content type. A path that names a
// file with a backslash is refused: on Windows it would be a way out of the
// root.
class DemoServerOnTree : public ::testing::TestWithParam<const wchar_t*> {};

TEST_P(DemoServerOnTree, ServesThePlayersFilesAndPagesWithTheirTypes) {
    const std::wstring tree = BuildPath(GetParam());
    PublishedChannels published;
    ASSERT_NO_FATAL_FAILURE(ReadPublishedChannels(tree, published));
    std::unique_ptr<TestProcess> server;
    std::string base;
    ASSERT_NO_FATAL_FAILURE(StartDemoServer(tree, "/vexachannels/channelvn.txt", server, base));

    const std::string html = "text/html; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> cases = {
        {"/vexachannels/channelvn.txt", "text/plain; charset=utf-8"},
        {"/vexachannels/channel.zip", "application/zip"},
        {"/vexa_hot/hot.html", html},
        {"//vexa_hot/help.html", html},
        {"/vexa_hot/table.html", html},
        {"/ClientHtmlSrc/TimeXml/list2.html?vexa01", html},
        {ServerPathOf(published.nullChatRoom), html},
    };
    for (const PublishedChannel& channel : published.channels) {
        cases.emplace_back(ServerPathOf(channel.imageurl), "image/jpeg");
        cases.emplace_back(ServerPathOf(channel.listurl), html);
        if (!channel.chatroomurl.empty()) cases.emplace_back(ServerPathOf(channel.chatroomurl), html);
    }
    ASSERT_EQ(cases.size(), 7u + 8u * 2u + 7u);
    for (const auto& [path, type] : cases) {
        SCOPED_TRACE(path);
        ASSERT_EQ(path.rfind('/', 0), 0u);
        const Answer answer = Fetch(base + path);
        EXPECT_EQ(answer.status, 200u);
        EXPECT_EQ(answer.contentType, type);
        std::vector<unsigned char> file;
        ASSERT_TRUE(ReadFileBytes(TreeFileOf(tree, path), file, 1 << 20));
        EXPECT_TRUE(answer.body == std::string(file.begin(), file.end())) << "the file's bytes";
    }

    const Answer refused = Fetch(base + "/vexa_hot%5Chot.html");
    EXPECT_EQ(refused.status, 404u);
    EXPECT_TRUE(refused.body.empty() || refused.body.find("<!DOCTYPE") == std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BuildTrees, DemoServerOnTree, ::testing::Values(L"server\\", L"server-demo\\"));

}  // namespace
}  // namespace vexa::test
