// The feed reader on arbitrary bytes, from memory and from a file, against
// a model walked over the gate's own document: it loads exactly the feeds
// whose root is "rss" and whose first child is "channel", with one item per
// non-empty "item" holding the last text of each field; and the new-item
// rule, fed with the items' dates, behaves as a rule must.
#include "feeds/FeedRules.h"
#include "feeds/GmtTime.h"
#include "feeds/RssXml.h"
#include "framework/XmlGate.h"
#include "fuzz/FuzzCheck.h"

#include <tinyxml.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace vexa::fuzz {
namespace {

const char kNotXml[] = "load xml error,maybe file is not XML format!";
const char kNotRss[] = "not rss format file!";
const char kWrongRoot[] = "not right root name!";

bool WriteWorkFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

// The text the last non-empty child element `name` of `parent` carries.
std::string LastText(const TiXmlElement& parent, const char* name) {
    std::string text;
    for (const TiXmlElement* e = parent.FirstChildElement(name); e; e = e->NextSiblingElement(name)) {
        if (e->FirstChild()) text = e->FirstChild()->Value();
    }
    return text;
}

bool SameItems(const std::vector<RssItem>& items, const TiXmlElement& channel) {
    size_t i = 0;
    for (const TiXmlElement* e = channel.FirstChildElement("item"); e; e = e->NextSiblingElement("item")) {
        if (!e->FirstChild()) continue;
        if (i >= items.size()) return false;
        const RssItem& item = items[i++];
        if (item.title != LastText(*e, "title") || item.link != LastText(*e, "link") ||
            item.description != LastText(*e, "description") || item.author != LastText(*e, "author") ||
            item.pubDate != LastText(*e, "pubDate") || item.guid != LastText(*e, "guid") ||
            item.displaytime != LastText(*e, "displaytime") || item.image != LastText(*e, "image") ||
            item.endDate != LastText(*e, "endDate"))
            return false;
    }
    return i == items.size();
}

// The rule for one item against a few last times: never new once shown or
// without a parsed publication date; a later last time never makes an item
// new that an earlier one did not; the first pass only ever adds items.
std::string CheckRule(const RssItem& item) {
    ItemFacts facts;
    facts.pubDateParses = ParseFeedTime(item.pubDate.c_str(), facts.pubTime);
    facts.endDateParses = ParseFeedTime(item.endDate.c_str(), facts.endTime);
    if (facts.pubTime < 0 || facts.endTime < 0) return "a time before 1970";
    const FeedTime times[] = {0, facts.pubTime - 1, facts.pubTime, facts.endTime - 1, facts.endTime, INT64_MAX};
    for (const bool first : {false, true}) {
        for (const FeedTime last : times) {
            const bool isNew = IsNewItem(facts, first, last);
            if (isNew && !facts.pubDateParses) return "new without a publication date";
            if (isNew && !IsNewItem(facts, true, last)) return "the first pass held an item back";
            if (facts.pubDateParses && facts.pubTime > last && !isNew) return "an item published later is not new";
            ItemFacts shown = facts;
            shown.shown = true;
            if (IsNewItem(shown, first, last)) return "a shown item is new again";
            for (const FeedTime earlier : times) {
                if (earlier <= last && isNew && !IsNewItem(facts, first, earlier))
                    return "a later last time made an item new";
            }
        }
    }
    return {};
}

}  // namespace

std::string CheckRssXml(const unsigned char* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CRssXml feed;
    const bool loaded = feed.LoadXmlBytes(bytes);

    const std::string path = WorkPath("fuzz_feed.rss");
    if (WriteWorkFile(path, bytes)) {
        CRssXml fromFile;
        const bool loadedFile = fromFile.LoadXml(path.c_str());
        std::remove(path.c_str());
        if (loadedFile != loaded || fromFile.Items().size() != feed.Items().size() ||
            fromFile.Channel().title != feed.Channel().title || fromFile.GetError() != feed.GetError())
            return "the file and its bytes load differently";
    }

    TiXmlDocument document;
    if (!LoadXmlBytes(document, bytes) || !document.RootElement()) {
        if (loaded || !feed.Items().empty()) return "read what the gate refuses";
        if (feed.GetError() != kNotXml) return "a refused file without the not-XML text";
        return {};
    }
    const TiXmlElement& root = *document.RootElement();
    const TiXmlElement* channel = root.FirstChildElement();
    if (root.ValueStr() != "rss") {
        if (loaded || feed.GetError() != kNotRss) return "a root other than rss was not refused as such";
    } else if (!channel || channel->ValueStr() != "channel") {
        if (loaded || feed.GetError() != kWrongRoot) return "a first child other than channel was not refused";
    } else if (!loaded) {
        return "refused a feed with a channel";
    }
    if (!loaded) {
        if (!feed.Items().empty() || !feed.Channel().title.empty()) return "records kept after a failed load";
        return {};
    }

    if (feed.Channel().title != LastText(*channel, "title")) return "the channel title is not its last title";
    if (!SameItems(feed.Items(), *channel)) return "the items differ from the channel's non-empty items";
    // The channel's image holds texts of its own children only.
    const TiXmlElement* image = nullptr;
    for (const TiXmlElement* e = channel->FirstChildElement("image"); e; e = e->NextSiblingElement("image")) {
        if (e->FirstChild()) image = e;
    }
    if (!image && !feed.Channel().image.url.empty()) return "an image url without an image";
    if (!feed.Channel().image.title.empty()) return "the image title was filled";
    for (const RssItem& item : feed.Items()) {
        const std::string complaint = CheckRule(item);
        if (!complaint.empty()) return complaint;
    }
    return {};
}

}  // namespace vexa::fuzz
