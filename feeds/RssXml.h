// One downloaded RSS feed: its channel, the channel's image and its items.
// Portable; every text is a UTF-8 copy of the element's text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace vexa {

struct RssImage {
    std::string url;
    std::string title;  // never filled: the element's title is not read
    std::string link;
    std::string description;
    int32_t width = 0;
    int32_t height = 0;
};

struct RssChannel {
    std::string title;
    std::string description;
    std::string link;
    std::string lastBuildDate;
    std::string generator;
    std::string language;
    int32_t ttl = 0;
    RssImage image;
};

struct RssItem {
    std::string title;
    std::string link;
    std::string description;
    std::string author;
    std::string pubDate;
    std::string guid;
    std::string displaytime;
    std::string image;  // the picture's URL (plain text, unlike the channel's)
    std::string endDate;
};

class CRssXml {
public:
    CRssXml() = default;
    CRssXml(const CRssXml&) = delete;
    CRssXml& operator=(const CRssXml&) = delete;

    // Reads a feed from a file (opened "rb") or from its bytes; false with
    // the error text set when it is not an RSS file.
    bool LoadXml(const char* fileName);
    bool LoadXmlBytes(const std::string& bytes);

    const RssChannel& Channel() const { return m_channel; }
    const std::vector<RssItem>& Items() const { return m_items; }
    const std::string& GetError() const { return m_strError; }

private:
    // The steps of a load once the document has parsed.
    bool ReadDocument(const TiXmlDocument& document);
    bool ReadChannelField(const TiXmlElement& element, const char* text);
    bool ReadImage(const TiXmlElement& image);
    bool ReadItem(const TiXmlElement& item);
    void Clear();

    RssChannel m_channel;
    std::vector<RssItem> m_items;
    std::string m_strError;
};

}  // namespace vexa
