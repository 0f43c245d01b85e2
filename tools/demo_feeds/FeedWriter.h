// Writing the feed reader's server files: RSS 2.0 feeds and the OPML
// subscription list, as TinyXML prints them, and the GMT dates they carry.
// Portable; every text is UTF-8 bytes and is written as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vexa {

// Seconds since 1970-01-01 00:00 UTC; 64 bits, so dates after 2038 work.
using UnixTime = int64_t;

// "Sun, 07 Dec 2008 14:13:25 GMT": the form of an RSS pubDate and of an HTTP
// Date header. Years outside 1 to 9999 are clamped to those ends.
std::string FormatGmtDate(UnixTime time);

// One item of a feed. Empty texts are left out of the file.
struct FeedItemText {
    std::string title;
    std::string link;
    std::string description;
    std::string author;
    std::string pubDate;
    std::string guid;
    std::string displaytime;  // decimal seconds the notice stays up
    std::string image;        // the URL of the notice's picture
    std::string endDate;
};

struct FeedChannelText {
    std::string title;
    std::string link;
    std::string description;
    std::string language;
    std::string lastBuildDate;
    std::string generator;
    std::string ttl;       // minutes, as text
    std::string imageUrl;  // the channel's picture; empty: no "image" element
    int imageWidth = 0;
    int imageHeight = 0;
};

// rss version="2.0" / channel / its fields, then one "item" per entry in
// order. The bytes are UTF-8 with the XML declaration first.
std::string WriteRssText(const FeedChannelText& channel, const std::vector<FeedItemText>& items);

// One subscription of the list; every attribute is written.
struct OpmlEntryText {
    std::string title;
    std::string text;
    std::string type = "rss";
    std::string xmlUrl;
    std::string htmlUrl;
    std::string refreshminute;
};

// The subscription list: the declaration, the version comment, then
// opml / head (its title, and "clickcountip" unless clickCountIp is empty)
// and body with one "outline" per entry.
std::string WriteOpmlText(const std::string& version, const std::string& listTitle, const std::string& clickCountIp,
                          const std::vector<OpmlEntryText>& entries);

// Whether `version` can stand in a version comment: not empty, at most 64
// bytes, without "--" and not ending in '-' (XML forbids both in comments).
bool IsCommentableVersion(const std::string& version);

}  // namespace vexa
