// Reading a published channel package for the tests, with the programs' own
// archive reader and the XML gate.
#include "tests/tools/ChannelPackage.h"

#include "framework/FileBytes.h"
#include "framework/Text.h"
#include "framework/XmlGate.h"
#include "skin/ZipReader.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace vexa::test {
namespace {

std::string ChildText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

}  // namespace

void ReadPublishedChannels(const std::wstring& tree, PublishedChannels& out) {
    out = PublishedChannels();
    std::vector<unsigned char> package;
    ASSERT_TRUE(ReadFileBytes(tree + L"vexachannels\\channel.zip", package, 1 << 20)) << "no channel.zip";
    CZipReader zip;
    ASSERT_TRUE(zip.Open(package)) << "channel.zip is not a ZIP archive";
    ASSERT_TRUE(zip.FindEntryNoCase("channel.xml")) << "channel.zip has no channel.xml";
    std::vector<unsigned char> entry;
    ASSERT_TRUE(zip.ReadCurrent(entry, kMaxXmlFileBytes));
    const std::string text(entry.begin(), entry.end());

    out.xmlHead = text.substr(0, text.find("<channels"));
    const size_t open = text.find("<!--");
    const size_t close = open == std::string::npos ? open : text.find("-->", open + 4);
    ASSERT_NE(close, std::string::npos) << "channel.xml has no version comment";
    out.versionComment = text.substr(open + 4, close - open - 4);

    TiXmlDocument document;
    ASSERT_TRUE(LoadXmlBytes(document, text)) << "channel.xml does not parse";
    const TiXmlElement* root = document.RootElement();
    ASSERT_EQ(root->ValueStr(), "channels");
    const TiXmlElement* first = root->FirstChildElement();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->ValueStr(), "nullchatroom");
    out.nullChatRoom = first->GetText() ? first->GetText() : "";
    for (const TiXmlElement* item = first->NextSiblingElement(); item; item = item->NextSiblingElement()) {
        PublishedChannel channel;
        channel.element = item->ValueStr();
        channel.name = ChildText(item, "name");
        channel.id = ChildText(item, "id");
        channel.imageurl = ChildText(item, "imageurl");
        channel.playid = ChildText(item, "playid");
        channel.listurl = ChildText(item, "listurl");
        channel.chatroomurl = ChildText(item, "chatroomurl");
        channel.hasChatRoomElement = item->FirstChildElement("chatroomurl") != nullptr;
        out.channels.push_back(channel);
    }

    std::vector<unsigned char> version;
    ASSERT_TRUE(ReadFileBytes(tree + L"vexachannels\\channelvn.txt", version, 4096)) << "no channelvn.txt";
    const std::string lines(version.begin(), version.end());
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        std::string line = lines.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) out.versionLine = line;
        start = end + 1;
    }
}

std::string ServerPathOf(const std::string& url) {
    if (url.compare(0, 7, "http://") != 0) return "";
    const size_t path = url.find('/', 7);
    return path == std::string::npos ? "/" : url.substr(path);
}

std::wstring TreeFileOf(const std::wstring& tree, const std::string& serverPath) {
    const std::string path = serverPath.substr(0, serverPath.find('?'));
    std::wstring file = tree;
    for (char c : path) {
        if (c != '/') file += static_cast<wchar_t>(static_cast<unsigned char>(c));
        else if (file.back() != L'\\') file += L'\\';
    }
    return file;
}

}  // namespace vexa::test
