// The feeds of the content server: the RSS files written from the demo feed
// list, their pictures, and the subscription list that names them (and the
// feeds served by other programs), each read back through the XML gate.
#include "tools/publisher/Publisher.h"

#include "framework/FileBytes.h"
#include "framework/FileOps.h"
#include "framework/Text.h"
#include "framework/XmlGate.h"
#include "service/ContentXml.h"
#include "service/ServiceRules.h"
#include "tools/demo_feeds/FeedList.h"

#include <windows.h>
#include <tinyxml.h>

#include <ctime>

namespace vexa {
namespace {

// A null parent, a missing child or a child without text all give "", so a caller can pass an
// element that may be missing straight in.
std::string ChildText(const TiXmlElement* parent, const char* name) {
    const TiXmlElement* child = parent ? parent->FirstChildElement(name) : nullptr;
    const char* text = child ? child->GetText() : nullptr;
    return text ? text : "";
}

// Returns the named attribute, or "" when it is absent, so absent and empty attributes compare
// equal.
std::string Attribute(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value ? value : "";
}

// Reads at most kMaxXmlFileBytes + 1 bytes and loads them through LoadXmlBytes; a failure in
// either step returns false.
bool LoadWritten(const std::wstring& path, TiXmlDocument& document) {
    std::vector<unsigned char> bytes;
    return ReadFileBytes(path, bytes, kMaxXmlFileBytes + 1) &&
           LoadXmlBytes(document, std::string(bytes.begin(), bytes.end()));
}

// The written feed as the launcher's reader walks it: root "rss", its first
// child element "channel", the channel's title and every item's fields.
bool FeedReadsBack(const std::wstring& path, const FeedChannelText& channel, const std::vector<FeedItemText>& items,
                   std::string& error) {
    TiXmlDocument document;
    if (!LoadWritten(path, document)) {
        error = "does not load";
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    // Only the root's first child element is considered, and it must be "channel".
    const TiXmlElement* element = root ? root->FirstChildElement() : nullptr;
    if (!root || root->ValueStr() != "rss" || !element || element->ValueStr() != "channel") {
        error = "is not rss / channel";
        return false;
    }
    if (ChildText(element, "title") != channel.title || ChildText(element, "link") != channel.link ||
        ChildText(element, "description") != channel.description ||
        ChildText(element->FirstChildElement("image"), "url") != channel.imageUrl) {
        error = "does not read back its channel";
        return false;
    }
    size_t count = 0;
    // Only "item" elements are walked, in order, so other children of the channel are passed over;
    // count is the number compared so far.
    for (const TiXmlElement* item = element->FirstChildElement("item"); item;
         item = item->NextSiblingElement("item"), ++count) {
        // Stops after the last expected item, before count is increased.
        if (count >= items.size()) break;
        const FeedItemText& expected = items[count];
        if (ChildText(item, "title") != expected.title || ChildText(item, "link") != expected.link ||
            ChildText(item, "description") != expected.description ||
            ChildText(item, "author") != expected.author || ChildText(item, "pubDate") != expected.pubDate ||
            ChildText(item, "guid") != expected.guid || ChildText(item, "displaytime") != expected.displaytime ||
            ChildText(item, "image") != expected.image || ChildText(item, "endDate") != expected.endDate) {
            // The hint in the message refers to item text that reads back with its spaces run
            // together.
            error = "does not read back the item \"" + expected.title + "\" (spaces run together?)";
            return false;
        }
    }
    // A feed with fewer items than expected is refused here.
    if (count != items.size()) {
        error = "holds " + std::to_string(count) + " items instead of " + std::to_string(items.size());
        return false;
    }
    return true;
}

// The list as the launcher's reader walks it: its version comment, root
// "opml", "head" first with the click-count address, then "body" and the
// subscriptions in order.
bool OpmlReadsBack(const std::wstring& path, const std::string& version, const std::string& clickCountIp,
                   const std::vector<OpmlEntryText>& entries, std::string& error) {
    std::string comment;
    // The version comment must be found within the first kVersionCommentScanBytes of the file and
    // must equal version exactly.
    if (!GetFileCommentVersion(ReadFileHead(path, kVersionCommentScanBytes), comment) || comment != version) {
        error = "does not carry its version in its first bytes";
        return false;
    }
    TiXmlDocument document;
    if (!LoadWritten(path, document)) {
        error = "does not load";
        return false;
    }
    const TiXmlElement* root = document.RootElement();
    const TiXmlElement* head = root ? root->FirstChildElement() : nullptr;
    // body must be the element directly after head, not merely some later sibling.
    const TiXmlElement* body = head ? head->NextSiblingElement() : nullptr;
    if (!root || root->ValueStr() != "opml" || !head || head->ValueStr() != "head" || !body ||
        body->ValueStr() != "body") {
        error = "is not opml / head, body";
        return false;
    }
    if (ChildText(head, "clickcountip") != clickCountIp ||
        (clickCountIp.empty() && head->FirstChildElement("clickcountip"))) {
        error = "does not read back its click-count address";
        return false;
    }
    size_t count = 0;
    // Every element of body is compared in order with entries, and any element that is not an
    // outline fails.
    for (const TiXmlElement* outline = body->FirstChildElement(); outline;
         outline = outline->NextSiblingElement(), ++count) {
        if (count >= entries.size()) break;
        const OpmlEntryText& expected = entries[count];
        // An outline may have no child elements, and each of its six attributes must equal the
        // expected text, with an absent attribute counting as "".
        if (outline->ValueStr() != "outline" || outline->FirstChildElement() ||
            Attribute(*outline, "title") != expected.title || Attribute(*outline, "text") != expected.text ||
            Attribute(*outline, "type") != expected.type || Attribute(*outline, "xmlUrl") != expected.xmlUrl ||
            Attribute(*outline, "htmlUrl") != expected.htmlUrl ||
            Attribute(*outline, "refreshminute") != expected.refreshminute) {
            error = "does not read back the subscription " + expected.xmlUrl;
            return false;
        }
    }
    // A list with fewer outlines than entries is refused here.
    if (count != entries.size()) {
        error = "holds " + std::to_string(count) + " subscriptions instead of " + std::to_string(entries.size());
        return false;
    }
    return true;
}

// Copies one picture from the feed list's folder into imgFolder, under the name PictureName gives
// it.
bool PublishPicture(const std::wstring& listFolder, const std::string& picture, const std::wstring& imgFolder,
                    std::string& error) {
    // An empty picture field means the feed or item has no picture, which is not an error.
    if (picture.empty()) return true;
    const std::wstring from = listFolder + Utf8ToWide(picture);
    std::vector<unsigned char> bytes;
    // The picture is capped at 4 MiB and must begin with a JPEG, GIF or BMP signature before it is
    // copied.
    if (!ReadFileBytes(from, bytes, 4 << 20) || !IsDecodablePicture(bytes)) {
        error = "cannot publish the picture " + WideToUtf8(from) + " (JPEG, GIF or BMP expected)";
        return false;
    }
    if (!WriteWholeFile(imgFolder + Utf8ToWide(PictureName(picture)), std::string(bytes.begin(), bytes.end()))) {
        error = "cannot write the picture " + PictureName(picture);
        return false;
    }
    return true;
}

}  // namespace

bool PublishFeeds(const PublishOptions& options, std::string& error) {
    // contentVersion, when set, takes the place of the release version.
    const std::string version = options.contentVersion.empty() ? options.version : options.contentVersion;
    if (!IsCommentableVersion(version)) {
        error = "unsuitable feed list version \"" + version + "\"";
        return false;
    }
    // The value "no" means no click-count address, and it is written as empty.
    const std::string clickCountIp = options.clickCountIp == "no" ? std::string() : options.clickCountIp;
    // The address must be shorter than kClickCountAddressSize, or the reader would not hold it.
    if (clickCountIp.size() >= CContentXml::kClickCountAddressSize) {
        error = "the click-count address holds more than 19 characters";
        return false;
    }

    std::vector<unsigned char> listBytes;
    if (!ReadFileBytes(options.feedList, listBytes, 1 << 20)) {
        error = "cannot read the feed list " + WideToUtf8(options.feedList);
        return false;
    }
    std::vector<DemoFeed> feeds;
    // ReadFeedList fills in error itself when it fails.
    if (!ReadFeedList(std::string(listBytes.begin(), listBytes.end()), feeds, error)) return false;
    const size_t slash = options.feedList.find_last_of(L"\\/");
    // listFolder keeps its trailing separator, so picture paths in the list are read relative to
    // the list's folder.
    const std::wstring listFolder = slash == std::wstring::npos ? std::wstring() : options.feedList.substr(0, slash + 1);

    std::wstring out = options.outFolder;
    if (out.empty() || out.back() != L'\\') out += L'\\';
    const std::wstring rss = out + L"rss\\";
    if (!CreateFolderChain(rss + L"img\\")) {
        error = "cannot create " + WideToUtf8(rss) + "img";
        return false;
    }

    // All feeds share one publish time, which is the current time unless the options fix it.
    const UnixTime publishTime = options.publishTime != 0 ? options.publishTime : static_cast<UnixTime>(std::time(nullptr));
    std::vector<OpmlEntryText> entries;
    for (const DemoFeed& feed : feeds) {
        // Every feed gets an entry in the subscription list, live ones included; for live feeds no
        // RSS file or picture is written.
        entries.push_back(MakeOpmlEntry(feed, options.baseUrl));
        if (feed.live) continue;
        // A feed's own picture and its items' pictures are published before its RSS file is
        // written.
        if (!PublishPicture(listFolder, feed.picture, rss + L"img\\", error)) return false;
        for (const DemoItem& item : feed.items) {
            if (!PublishPicture(listFolder, item.picture, rss + L"img\\", error)) return false;
        }
        FeedChannelText channel;
        std::vector<FeedItemText> items;
        MakeFeedTexts(feed, options.baseUrl, publishTime, channel, items);
        // The file name is the part of feed.path after the last '/', so "feeds/news.xml" gives
        // "news.xml". With no '/', npos + 1 wraps to 0 and the whole path is used.
        const std::string name = feed.path.substr(feed.path.find_last_of('/') + 1);
        const std::wstring path = rss + Utf8ToWide(name);
        if (!WriteWholeFile(path, WriteRssText(channel, items))) {
            error = "cannot write " + name;
            return false;
        }
        // Each feed is read back right after it is written, so the first failure stops publishing
        // before the list names it.
        if (!FeedReadsBack(path, channel, items, error)) {
            error = name + " " + error;
            return false;
        }
    }

    const std::wstring listPath = rss + L"vexabox.opml";
    // The subscription list is written last, after every feed it names has been written and
    // checked.
    if (!WriteWholeFile(listPath, WriteOpmlText(version, "VEXA 订阅", clickCountIp, entries))) {
        error = "cannot write vexabox.opml";
        return false;
    }
    // The list's version comment, click-count address and outlines are all checked against what
    // was written.
    if (!OpmlReadsBack(listPath, version, clickCountIp, entries, error)) {
        error = "vexabox.opml " + error;
        return false;
    }
    return true;
}

}  // namespace vexa
