// Reading the demo feed list and stamping it into the texts of the files the
// publisher writes.
#include "tools/demo_feeds/FeedList.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vexa {
namespace {

constexpr UnixTime kMaxOffset = 400LL * 86400;

bool IsServerPath(const std::string& path) {
    return path.size() > 1 && path[0] == '/' && IsPlainAscii(path) && path.find(' ') == std::string::npos &&
           path.find("..") == std::string::npos;
}

bool IsDigits(const std::string& text, size_t maxDigits) {
    if (text.empty() || text.size() > maxDigits) return false;
    for (unsigned char c : text) {
        if (!std::isdigit(c)) return false;
    }
    return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string OnServer(const std::string& link, const std::string& baseUrl) {
    return !link.empty() && link[0] == '/' ? baseUrl + link : link;
}

// Every picture name stands for one file: the launcher caches pictures by
// name, so two files under one name would show the wrong one.
bool NotePicture(const std::string& picture, std::vector<std::string>& seen, std::string& error) {
    if (picture.empty()) return true;
    const std::string name = PictureName(picture);
    if (!IsPlainFileName(name)) {
        error = "unsuitable picture file name \"" + name + "\"";
        return false;
    }
    for (const std::string& earlier : seen) {
        if (EqualNoCase(PictureName(earlier), name) && earlier != picture) {
            error = "two pictures share the name " + name;
            return false;
        }
    }
    seen.push_back(picture);
    return true;
}

bool ReadFeedLine(const std::vector<std::string>& f, bool live, std::vector<DemoFeed>& feeds, std::string& error) {
    DemoFeed feed;
    feed.live = live;
    feed.path = f[1];
    feed.refreshminute = f[2];
    feed.title = f[3];
    feed.link = f[4];
    feed.description = f[5];
    if (!live) feed.picture = f[6];
    if (!IsServerPath(feed.path)) {
        error = "the path must be a plain server path starting with '/'";
        return false;
    }
    if (!live) {
        const std::string name = feed.path.substr(feed.path.find_last_of('/') + 1);
        if (feed.path.compare(0, 5, "/rss/") != 0 || feed.path.find('/', 5) != std::string::npos ||
            !IsPlainFileName(name) || name.size() < 5 || !EqualNoCase(name.substr(name.size() - 4), ".xml")) {
            error = "a written feed's path must be /rss/NAME.xml";
            return false;
        }
    }
    // Below a minute the launcher falls back to five; say what is meant.
    if (!IsDigits(feed.refreshminute, 4) || std::strtol(feed.refreshminute.c_str(), nullptr, 10) < 1) {
        error = "refreshminute must be a whole number of minutes from 1 to 9999";
        return false;
    }
    if (feed.title.empty()) {
        error = "the title is empty";
        return false;
    }
    if (!IsPlainAscii(feed.link)) {
        error = "the link must be plain ASCII";
        return false;
    }
    for (const DemoFeed& earlier : feeds) {
        if (EqualNoCase(earlier.path, feed.path)) {
            error = "another feed already has the path " + feed.path;
            return false;
        }
    }
    feeds.push_back(feed);
    return true;
}

bool ReadItemLine(const std::vector<std::string>& f, DemoFeed& feed, std::string& error) {
    DemoItem item;
    item.title = f[1];
    item.link = f[2];
    item.description = f[3];
    item.author = f[4];
    item.displaytime = f[7];
    item.picture = f[8];
    // The launcher tells items apart by title and pubDate.
    if (item.title.empty()) {
        error = "the title is empty";
        return false;
    }
    if (!IsPlainAscii(item.link)) {
        error = "the link must be plain ASCII";
        return false;
    }
    if (!ParseTimeOffset(f[5], item.pubOffset)) {
        error = "pubDate must be an offset such as -3h";
        return false;
    }
    item.hasEndDate = !f[6].empty();
    if (item.hasEndDate && (!ParseTimeOffset(f[6], item.endOffset) || item.endOffset <= item.pubOffset)) {
        error = "endDate must be empty or an offset later than pubDate";
        return false;
    }
    if (!item.displaytime.empty() && !IsDigits(item.displaytime, 3)) {
        error = "displaytime must be empty or whole seconds";
        return false;
    }
    feed.items.push_back(item);
    return true;
}

}  // namespace

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// The launcher converts links and URLs to the system code page; plain
// ASCII reads the same in every one.
bool IsPlainAscii(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

bool ParseTimeOffset(const std::string& text, UnixTime& seconds) {
    if (text.size() < 3 || (text[0] != '+' && text[0] != '-')) return false;
    const std::string digits = text.substr(1, text.size() - 2);
    if (!IsDigits(digits, 6)) return false;
    UnixTime unit = 0;
    switch (text.back()) {
        case 's': unit = 1; break;
        case 'm': unit = 60; break;
        case 'h': unit = 3600; break;
        case 'd': unit = 86400; break;
        default: return false;
    }
    const UnixTime value = std::strtoll(digits.c_str(), nullptr, 10) * unit;
    if (value > kMaxOffset) return false;
    seconds = text[0] == '-' ? -value : value;
    return true;
}

std::string PictureName(const std::string& picture) {
    const size_t cut = picture.find_last_of("\\/");
    return cut == std::string::npos ? picture : picture.substr(cut + 1);
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 64 || name[0] == '.') return false;
    for (unsigned char c : name) {
        if (!std::isalnum(c) && !std::strchr("-._", c)) return false;
    }
    return true;
}

bool ReadFeedList(const std::string& listText, std::vector<DemoFeed>& feeds, std::string& error) {
    feeds.clear();
    std::string text = listText;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    std::vector<std::string> pictures;
    bool inFeed = false;  // item lines may follow
    size_t start = 0;
    for (int lineNumber = 1; start < text.size(); ++lineNumber) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;

        const std::vector<std::string> fields = SplitTabs(line);
        const std::string& kind = fields[0];
        const size_t expected = kind == "feed" ? 7 : kind == "item" ? 9 : kind == "live" ? 6 : 0;
        bool ok = false;
        if (expected == 0) {
            error = "unknown kind \"" + kind + "\" (feed, item or live)";
        } else if (fields.size() != expected) {
            error = "expected " + std::to_string(expected) + " tab-separated fields, found " +
                    std::to_string(fields.size());
        } else if (kind == "item" && !inFeed) {
            error = "an item must follow a feed line";
        } else if (kind == "item") {
            ok = ReadItemLine(fields, feeds.back(), error) && NotePicture(fields[8], pictures, error);
        } else {
            if (!feeds.empty() && !feeds.back().live && feeds.back().items.empty()) {
                error = "the feed before this line holds no item";
            } else {
                ok = ReadFeedLine(fields, kind == "live", feeds, error) &&
                     (kind == "live" || NotePicture(fields[6], pictures, error));
                inFeed = kind == "feed";
            }
        }
        if (!ok) {
            error = "feed list line " + std::to_string(lineNumber) + ": " + error;
            feeds.clear();
            return false;
        }
    }
    if (feeds.empty()) {
        error = "the feed list holds no feed";
        return false;
    }
    if (!feeds.back().live && feeds.back().items.empty()) {
        error = "the last feed of the list holds no item";
        feeds.clear();
        return false;
    }
    return true;
}

void MakeFeedTexts(const DemoFeed& feed, const std::string& baseUrl, UnixTime publishTime, FeedChannelText& channel,
                   std::vector<FeedItemText>& items) {
    channel = FeedChannelText();
    channel.title = feed.title;
    channel.link = OnServer(feed.link, baseUrl);
    channel.description = feed.description;
    channel.language = "zh-cn";
    channel.lastBuildDate = FormatGmtDate(publishTime);
    channel.generator = "vexapublish";
    channel.ttl = feed.refreshminute;
    if (!feed.picture.empty()) channel.imageUrl = baseUrl + "/rss/img/" + PictureName(feed.picture);

    items.clear();
    const std::string feedUrl = baseUrl + feed.path;
    for (size_t i = 0; i < feed.items.size(); ++i) {
        const DemoItem& from = feed.items[i];
        FeedItemText item;
        item.title = from.title;
        item.link = OnServer(from.link, baseUrl);
        item.description = from.description;
        item.author = from.author;
        item.pubDate = FormatGmtDate(publishTime + from.pubOffset);
        item.guid = feedUrl + "#" + std::to_string(i + 1);
        item.displaytime = from.displaytime;
        if (!from.picture.empty()) item.image = baseUrl + "/rss/img/" + PictureName(from.picture);
        if (from.hasEndDate) item.endDate = FormatGmtDate(publishTime + from.endOffset);
        items.push_back(item);
    }
}

OpmlEntryText MakeOpmlEntry(const DemoFeed& feed, const std::string& baseUrl) {
    OpmlEntryText entry;
    entry.title = feed.title;
    entry.text = feed.description.empty() ? feed.title : feed.description;
    entry.xmlUrl = baseUrl + feed.path;
    entry.htmlUrl = OnServer(feed.link, baseUrl);
    entry.refreshminute = feed.refreshminute;
    return entry;
}

}  // namespace vexa
