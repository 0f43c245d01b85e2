// RSS and OPML text as TinyXML prints it, so a file reads back exactly as the
// launcher's TinyXML-based readers will see it.
#include "tools/demo_feeds/FeedWriter.h"

#include <tinyxml.h>

#include <cstdio>

namespace vexa {
namespace {

// Days since 1970-01-01 to a civil date (proleptic Gregorian calendar).
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

void AddText(TiXmlElement& parent, const char* name, const std::string& text) {
    if (text.empty()) return;
    TiXmlElement element(name);
    element.InsertEndChild(TiXmlText(text.c_str()));
    parent.InsertEndChild(element);
}

std::string Print(const TiXmlDocument& document) {
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

}  // namespace

std::string FormatGmtDate(UnixTime time) {
    // 0001-01-01 and 9999-12-31 23:59:59.
    constexpr UnixTime kFirst = -62135596800LL;
    constexpr UnixTime kLast = 253402300799LL;
    if (time < kFirst) time = kFirst;
    if (time > kLast) time = kLast;
    int64_t days = time / 86400;
    int64_t seconds = time % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    int64_t year = 0;
    int month = 0;
    int day = 0;
    CivilFromDays(days, year, month, day);
    static const char* const kWeekdays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int64_t weekday = ((days % 7) + 7) % 7;  // 1970-01-01 was a Thursday
    char text[40];
    std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", kWeekdays[weekday], day,
                  kMonths[month - 1], static_cast<int>(year), static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::string WriteRssText(const FeedChannelText& channel, const std::vector<FeedItemText>& items) {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    TiXmlElement rss("rss");
    rss.SetAttribute("version", "2.0");
    // The reader takes the root's first child element as the channel.
    TiXmlElement element("channel");
    AddText(element, "title", channel.title);
    AddText(element, "link", channel.link);
    AddText(element, "description", channel.description);
    AddText(element, "language", channel.language);
    AddText(element, "lastBuildDate", channel.lastBuildDate);
    AddText(element, "generator", channel.generator);
    AddText(element, "ttl", channel.ttl);
    if (!channel.imageUrl.empty()) {
        TiXmlElement image("image");
        AddText(image, "url", channel.imageUrl);
        AddText(image, "title", channel.title);
        AddText(image, "link", channel.link);
        if (channel.imageWidth > 0) AddText(image, "width", std::to_string(channel.imageWidth));
        if (channel.imageHeight > 0) AddText(image, "height", std::to_string(channel.imageHeight));
        element.InsertEndChild(image);
    }
    for (const FeedItemText& item : items) {
        TiXmlElement entry("item");
        AddText(entry, "title", item.title);
        AddText(entry, "link", item.link);
        AddText(entry, "description", item.description);
        AddText(entry, "author", item.author);
        AddText(entry, "pubDate", item.pubDate);
        if (!item.guid.empty()) {
            TiXmlElement guid("guid");
            guid.SetAttribute("isPermaLink", "false");
            guid.InsertEndChild(TiXmlText(item.guid.c_str()));
            entry.InsertEndChild(guid);
        }
        AddText(entry, "displaytime", item.displaytime);
        AddText(entry, "image", item.image);
        AddText(entry, "endDate", item.endDate);
        element.InsertEndChild(entry);
    }
    rss.InsertEndChild(element);
    document.InsertEndChild(rss);
    return Print(document);
}

std::string WriteOpmlText(const std::string& version, const std::string& listTitle, const std::string& clickCountIp,
                          const std::vector<OpmlEntryText>& entries) {
    TiXmlDocument document;
    document.InsertEndChild(TiXmlDeclaration("1.0", "UTF-8", ""));
    // The launcher finds the version in the first comment of the first bytes.
    document.InsertEndChild(TiXmlComment(version.c_str()));
    TiXmlElement opml("opml");
    opml.SetAttribute("version", "1.0");
    TiXmlElement head("head");
    AddText(head, "title", listTitle);
    AddText(head, "clickcountip", clickCountIp);
    opml.InsertEndChild(head);
    TiXmlElement body("body");
    for (const OpmlEntryText& entry : entries) {
        TiXmlElement outline("outline");
        outline.SetAttribute("title", entry.title.c_str());
        outline.SetAttribute("text", entry.text.c_str());
        outline.SetAttribute("type", entry.type.c_str());
        outline.SetAttribute("xmlUrl", entry.xmlUrl.c_str());
        outline.SetAttribute("htmlUrl", entry.htmlUrl.c_str());
        outline.SetAttribute("refreshminute", entry.refreshminute.c_str());
        body.InsertEndChild(outline);
    }
    opml.InsertEndChild(body);
    document.InsertEndChild(opml);
    return Print(document);
}

bool IsCommentableVersion(const std::string& version) {
    return !version.empty() && version.size() <= 64 && version.find("--") == std::string::npos &&
           version.back() != '-';
}

}  // namespace vexa
