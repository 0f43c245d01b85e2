// The publisher's channel package: the demo channel table published into a
// fresh tree reads back as the player will read it (the archive and its
// channel file, the version comment against the version file, the pictures
// decoded by the platform's picture decoder, the play ids as the stand-in
// player control reads them); what cannot be published leaves no package;
// and both of the build's server trees carry the package and every page it
// and the player's panel name.
#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/Text.h"
#include "skin/SkinImage.h"
#include "tests/support/Processes.h"
#include "tests/tools/ChannelPackage.h"
#include "tools/components/ChannelId.h"
#include "tools/demo_feeds/ChannelList.h"
#include "tools/publisher/Publisher.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace vexa::test {
namespace {

constexpr char kBase[] = "http://127.0.0.1:18080";
constexpr int64_t kPublished = 1228659205;  // Sun, 07 Dec 2008 14:13:25 GMT

// The pages the player's panel opens by fixed path, before any channel names
// one.
const char* const kPanelPages[] = {"/vexa_hot/hot.html", "/vexa_hot/help.html", "/vexa_hot/table.html",
                                   "/ClientHtmlSrc/TimeXml/list2.html"};

bool HasNonAscii(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return true;
    }
    return false;
}

class PublishChannels : public ::testing::Test {
protected:
    void SetUp() override {
        m_tree = FreshTestFolder(L"PublishChannelsTree");
        m_options.outFolder = m_tree;
        m_options.version = "1.0.0.3";
        m_options.baseUrl = kBase;
        m_options.channelList = BuildPath(L"demo-channels\\channels.tsv");
        m_options.publishTime = kPublished;
    }

    std::wstring m_tree;
    PublishOptions m_options;
};

TEST_F(PublishChannels, TheDemoTableReadsBackAsThePlayerReadsIt) {
    std::string error;
    ASSERT_TRUE(vexa::PublishChannels(m_options, error)) << error;
    PublishedChannels published;
    ASSERT_NO_FATAL_FAILURE(ReadPublishedChannels(m_tree, published));

    EXPECT_EQ(published.xmlHead.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u) << published.xmlHead;
    EXPECT_FALSE(published.versionComment.empty());
    EXPECT_EQ(published.versionComment, published.versionLine) << "the version file announces this package";
    EXPECT_EQ(published.nullChatRoom, std::string(kBase) + "/vexa_hot/help.html");

    ASSERT_EQ(published.channels.size(), 8u);
    std::set<std::string> names, ids, pictures;
    int withoutChatRoom = 0, withQuery = 0, offAir = 0, regionLocked = 0, playable = 0, sized = 0;
    for (const PublishedChannel& channel : published.channels) {
        SCOPED_TRACE(channel.id);
        EXPECT_EQ(channel.element, "item");
        for (const std::string* field : {&channel.name, &channel.id, &channel.imageurl, &channel.playid,
                                         &channel.listurl})
            EXPECT_FALSE(field->empty());
        EXPECT_TRUE(HasNonAscii(channel.name)) << "the names are Chinese";
        EXPECT_TRUE(IsWellFormedUtf8(channel.name));
        names.insert(channel.name);
        ids.insert(channel.id);
        withoutChatRoom += !channel.hasChatRoomElement;
        EXPECT_EQ(channel.hasChatRoomElement, !channel.chatroomurl.empty()) << "no empty chatroomurl element";
        for (const std::string* url : {&channel.imageurl, &channel.listurl, &channel.chatroomurl}) {
            if (!url->empty()) {
                EXPECT_EQ(url->rfind(std::string(kBase) + "/", 0), 0u) << *url;
            }
        }

        // The picture: in the tree under the name the player caches it by,
        // a JPEG that the platform's picture decoder reads, 73 x 17 or an
        // exact multiple.
        const std::string path = ServerPathOf(channel.imageurl);
        withQuery += path.find('?') != std::string::npos;
        const std::string cachedAs = ChannelPictureFileName(channel.imageurl);
        EXPECT_EQ(path.substr(0, path.find('?')), "/vexachannels/pic/" + cachedAs);
        pictures.insert(cachedAs);
        std::vector<unsigned char> bytes;
        ASSERT_TRUE(ReadFileBytes(TreeFileOf(m_tree, path), bytes, 1 << 20)) << path;
        ASSERT_GE(bytes.size(), 3u);
        EXPECT_TRUE(bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) << "a JPEG";
        UniqueBitmap bitmap;
        SIZE size{};
        ASSERT_TRUE(DecodePicture(bytes.data(), bytes.size(), bitmap, &size)) << path;
        EXPECT_TRUE(size.cx % 73 == 0 && size.cy % 17 == 0 && size.cx / 73 == size.cy / 17 && size.cx > 0)
            << size.cx << " x " << size.cy;

        const component::ChannelTraits traits = component::ReadPlayId(Utf8ToWide(channel.playid));
        offAir += traits.offAir;
        regionLocked += traits.regionLocked;
        playable += traits.playable;
        sized += traits.playable && (traits.width != 320 || traits.height != 240);
    }
    EXPECT_EQ(names.size(), 8u);
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_EQ(pictures.size(), 8u) << "every channel has a picture of its own";
    EXPECT_EQ(withoutChatRoom, 1);
    EXPECT_EQ(withQuery, 1) << "one picture URL carries a query";
    EXPECT_EQ(offAir, 1);
    EXPECT_EQ(regionLocked, 1);
    EXPECT_EQ(playable, 6);
    EXPECT_GE(sized, 1) << "a channel with its own video size";
}

TEST_F(PublishChannels, AnotherVersionAndWhatCannotBePublished) {
    m_options.channelVersion = "2009010101";
    std::string error;
    ASSERT_TRUE(vexa::PublishChannels(m_options, error)) << error;
    PublishedChannels published;
    ASSERT_NO_FATAL_FAILURE(ReadPublishedChannels(m_tree, published));
    EXPECT_EQ(published.versionComment, "2009010101");
    EXPECT_EQ(published.versionLine, "2009010101");

    const std::wstring tables = FreshTestFolder(L"PublishChannelsTables");
    const std::string head = "version\t1\nnullchatroom\t/h.html\n";
    ASSERT_TRUE(WriteWholeFile(tables + L"missing.tsv", head + "channel\tA\ta\tmissing.jpg\tp\t/l.html\t\n"));
    ASSERT_TRUE(WriteWholeFile(tables + L"notapicture.jpg", "<html>"));
    ASSERT_TRUE(WriteWholeFile(tables + L"notapicture.tsv", head + "channel\tA\ta\tnotapicture.jpg\tp\t/l.html\t\n"));
    ASSERT_TRUE(WriteWholeFile(tables + L"bad.tsv", head + "channel\tA\ta\ta.jpg\tp\t/l.html\n"));
    const struct {
        std::wstring table;
        std::string version;
        const char* error;
    } cases[] = {
        {tables + L"missing.tsv", "", "missing.jpg"},
        {tables + L"notapicture.tsv", "", "JPEG, GIF or BMP expected"},
        {tables + L"bad.tsv", "", "channel table line 3"},
        {tables + L"absent.tsv", "", "cannot read the channel table"},
        {BuildPath(L"demo-channels\\channels.tsv"), "1--2", "unsuitable channel package version"},
        {BuildPath(L"demo-channels\\channels.tsv"), "\xE4\xB8\x80", "unsuitable channel package version"},
    };
    for (const auto& c : cases) {
        const std::wstring tree = FreshTestFolder(L"PublishChannelsRefused");
        m_options.outFolder = tree;
        m_options.channelList = c.table;
        m_options.channelVersion = c.version;
        error.clear();
        EXPECT_FALSE(vexa::PublishChannels(m_options, error)) << WideToUtf8(c.table);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(FileSize(tree + L"vexachannels\\channelvn.txt"), -1) << "no version announces a package";
        EXPECT_EQ(FileSize(tree + L"vexachannels\\channel.zip"), -1);
    }
}

// Both trees the build publishes carry the package, its pictures and every
// page that the package or the player's panel names, as UTF-8 pages that
// say so and load nothing from elsewhere.
TEST(DemoTrees, CarryThePackageAndEveryPageItNames) {
    for (const wchar_t* name : {L"server\\", L"server-demo\\"}) {
        SCOPED_TRACE(WideToUtf8(name));
        const std::wstring tree = BuildPath(name);
        PublishedChannels published;
        ASSERT_NO_FATAL_FAILURE(ReadPublishedChannels(tree, published));
        EXPECT_EQ(published.versionComment, published.versionLine);
        ASSERT_EQ(published.channels.size(), 8u);

        std::vector<std::string> pages(std::begin(kPanelPages), std::end(kPanelPages));
        pages.push_back(ServerPathOf(published.nullChatRoom));
        for (const PublishedChannel& channel : published.channels) {
            EXPECT_GT(FileSize(TreeFileOf(tree, ServerPathOf(channel.imageurl))), 0) << channel.imageurl;
            pages.push_back(ServerPathOf(channel.listurl));
            if (!channel.chatroomurl.empty()) pages.push_back(ServerPathOf(channel.chatroomurl));
        }
        std::set<std::string> distinct(pages.begin(), pages.end());
        EXPECT_EQ(distinct.size(), 4u + 8u + 7u) << "every channel has pages of its own";
        for (const std::string& page : pages) {
            SCOPED_TRACE(page);
            std::vector<unsigned char> bytes;
            ASSERT_TRUE(ReadFileBytes(TreeFileOf(tree, page), bytes, 1 << 20));
            const std::string text(bytes.begin(), bytes.end());
            EXPECT_TRUE(IsWellFormedUtf8(text));
            EXPECT_TRUE(HasNonAscii(text)) << "Chinese text";
            EXPECT_EQ(text.rfind("<!DOCTYPE html>", 0), 0u);
            EXPECT_NE(text.find("<meta charset=\"utf-8\">"), std::string::npos);
            for (const char* external : {"src=", "<link", "url(", "@import", "http:", "https:"})
                EXPECT_EQ(text.find(external), std::string::npos) << external;
        }
    }
}

}  // namespace
}  // namespace vexa::test
