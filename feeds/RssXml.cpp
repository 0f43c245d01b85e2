// Reading one downloaded feed: the children of "channel" fill the channel,
// its image and one record per non-empty "item". Element names are fixed
// and compared exactly.
#include "feeds/RssXml.h"

#include "feeds/FeedXml.h"

#include <utility>

namespace vexa {
namespace {

// Maps each channel element name to the RssChannel string it fills. ReadChannelField copies the
// text into the entry whose name matches exactly, so a new text field of the channel needs only a
// new row here.
const struct {
    const char* name;
    std::string RssChannel::*field;
} kChannelTexts[] = {
    {"title", &RssChannel::title},         {"description", &RssChannel::description},
    {"link", &RssChannel::link},           {"lastBuildDate", &RssChannel::lastBuildDate},
    {"generator", &RssChannel::generator}, {"language", &RssChannel::language},
};

// The image's text fields. Width and height are not listed because ReadImage reads them as decimal
// numbers.
const struct {
    const char* name;
    std::string RssImage::*field;
} kImageTexts[] = {
    {"url", &RssImage::url},
    {"link", &RssImage::link},
    {"description", &RssImage::description},
};

// The item's text fields. A child whose name is not listed leaves the record unchanged.
const struct {
    const char* name;
    std::string RssItem::*field;
} kItemTexts[] = {
    {"title", &RssItem::title},     {"link", &RssItem::link},           {"description", &RssItem::description},
    {"guid", &RssItem::guid},       {"pubDate", &RssItem::pubDate},     {"author", &RssItem::author},
    {"displaytime", &RssItem::displaytime}, {"image", &RssItem::image}, {"endDate", &RssItem::endDate},
};

}  // namespace

// Resets to an empty channel and no items. Both loaders pass it to GuardedLoad, and ReadDocument
// calls it when a read fails, so no half-read feed remains.
void CRssXml::Clear() {
    m_channel = RssChannel();
    m_items.clear();
}

bool CRssXml::LoadXml(const char* fileName) {
    return feedxml::GuardedLoad(
        [&](TiXmlDocument& document) { return feedxml::LoadFile(document, fileName, m_strError); },
        [&](const TiXmlDocument& document) { return ReadDocument(document); }, [&] { Clear(); });
}

bool CRssXml::LoadXmlBytes(const std::string& bytes) {
    return feedxml::GuardedLoad(
        [&](TiXmlDocument& document) { return feedxml::LoadBytes(document, bytes, m_strError); },
        [&](const TiXmlDocument& document) { return ReadDocument(document); }, [&] { Clear(); });
}

bool CRssXml::ReadDocument(const TiXmlDocument& document) {
    const TiXmlElement& root = *document.RootElement();
    if (root.ValueStr() != "rss") {
        m_strError = feedxml::kNotRss;
        return false;
    }
    // Only the root's first child element is checked. If any other element comes before "channel",
    // the feed fails with kWrongRoot.
    const TiXmlElement* channel = root.FirstChildElement();
    if (!channel || channel->ValueStr() != "channel") {
        m_strError = feedxml::kWrongRoot;
        return false;
    }
    for (const TiXmlElement* child = channel->FirstChildElement(); child; child = child->NextSiblingElement()) {
        // An element without any child node (an empty "item" among them)
        // gives nothing.
        const char* text = feedxml::ElementText(*child);
        if (!text) continue;
        const std::string& name = child->ValueStr();
        bool read = true;
        // "ttl" is read as a decimal number through DecimalValue rather than through the text
        // table.
        if (name == "ttl") {
            m_channel.ttl = feedxml::DecimalValue(text);
        } else if (name == "image") {
            read = ReadImage(*child);
        } else if (name == "item") {
            read = ReadItem(*child);
        } else {
            read = ReadChannelField(*child, text);
        }
        // A single failed copy anywhere, even in the last item, drops every item already read.
        // m_strError keeps the reason.
        if (!read) {
            Clear();
            return false;
        }
    }
    return true;
}

bool CRssXml::ReadChannelField(const TiXmlElement& element, const char* text) {
    for (const auto& known : kChannelTexts) {
        if (element.ValueStr() == known.name) return feedxml::CopyText(m_channel.*known.field, text, m_strError);
    }
    return true;  // other names are ignored
}

bool CRssXml::ReadImage(const TiXmlElement& image) {
    for (const TiXmlElement* child = image.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* text = feedxml::ElementText(*child);
        if (!text) continue;
        const std::string& name = child->ValueStr();
        if (name == "width") {
            m_channel.image.width = feedxml::DecimalValue(text);
        } else if (name == "height") {
            m_channel.image.height = feedxml::DecimalValue(text);
        } else {
            for (const auto& known : kImageTexts) {
                // A failed copy ends the image read with false, and ReadDocument then clears the
                // whole feed.
                if (name == known.name && !feedxml::CopyText(m_channel.image.*known.field, text, m_strError))
                    return false;
            }
        }
    }
    return true;
}

bool CRssXml::ReadItem(const TiXmlElement& item) {
    // The record is built aside and appended only once every field has copied, so a failing item
    // adds no partial record. An item whose children all have unlisted names still adds an empty
    // record.
    RssItem record;
    for (const TiXmlElement* child = item.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const char* text = feedxml::ElementText(*child);
        if (!text) continue;
        for (const auto& known : kItemTexts) {
            if (child->ValueStr() == known.name && !feedxml::CopyText(record.*known.field, text, m_strError))
                return false;
        }
    }
    m_items.push_back(std::move(record));
    return true;
}

}  // namespace vexa
