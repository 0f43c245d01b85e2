// The demo feed list: the feeds the publisher writes into the server tree
// and the subscriptions it lists, read from a tab-separated UTF-8 text, and
// turned into the texts of the published files. Portable.
//
// One record a line, its kind first; empty lines and lines starting with '#'
// are skipped:
//   feed  path  refreshminute  title  link  description  picture
//   item  title  link  description  author  pubDate  endDate  displaytime  picture
//   live  path  refreshminute  title  link  description
// "feed" is a feed the publisher writes, at the server path "/rss/NAME.xml";
// the "item" lines after it are its items, in order. "live" is a feed that
// another program serves at `path`: it is only listed. A link that starts
// with '/' is a path on the content server. pubDate and endDate are offsets
// from the time of publishing ("-3h", "+30d"; units s, m, h, d); endDate may
// be empty. displaytime is empty or decimal seconds. A picture is a file
// (relative to the list's folder) published under "/rss/img/", or empty.
#pragma once

#include "tools/demo_feeds/FeedWriter.h"

#include <string>
#include <vector>

namespace vexa {

struct DemoItem {
    std::string title, link, description, author;
    UnixTime pubOffset = 0;
    bool hasEndDate = false;
    UnixTime endOffset = 0;
    std::string displaytime;
    std::string picture;  // as written in the list; empty: none
};

struct DemoFeed {
    bool live = false;
    std::string path;  // server path, "/rss/programmes.xml"
    std::string refreshminute;
    std::string title, link, description;
    std::string picture;  // the channel's picture; empty: none
    std::vector<DemoItem> items;
};

// Parses the list; false with `error` naming the line for anything the
// launcher could not use or the publisher could not place.
// The fields of one line of a tab-separated list, in order.
std::vector<std::string> SplitTabs(const std::string& line);
// Printable ASCII only: reads the same in every code page.
bool IsPlainAscii(const std::string& text);

bool ReadFeedList(const std::string& text, std::vector<DemoFeed>& feeds, std::string& error);

// "-3h" -> -10800. False for anything else than a sign, digits (at most
// 400 days' worth) and one unit letter.
bool ParseTimeOffset(const std::string& text, UnixTime& seconds);

// The last part of a picture's path: the name it is published under.
std::string PictureName(const std::string& picture);
// Whether a name is fit for a file of "/rss/" or "/rss/img/" and for the
// launcher's picture cache, which stores a picture under its name: letters,
// digits, '-', '_' and '.', at most 64, not starting with '.'.
bool IsPlainFileName(const std::string& name);

// The published texts of one written feed: links get baseUrl in front when
// they are server paths, dates are stamped from publishTime, pictures become
// baseUrl + "/rss/img/" + name, each item's guid is the feed URL + "#" + its
// position.
void MakeFeedTexts(const DemoFeed& feed, const std::string& baseUrl, UnixTime publishTime, FeedChannelText& channel,
                   std::vector<FeedItemText>& items);

// The subscription of a feed (written or live).
OpmlEntryText MakeOpmlEntry(const DemoFeed& feed, const std::string& baseUrl);

}  // namespace vexa
