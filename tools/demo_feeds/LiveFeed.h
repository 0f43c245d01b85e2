// The live demo feed that the demo server makes on every request: its items
// always lie a little ahead of the server's clock, so a launcher watching it
// gets a new notice every minute. Portable.
#pragma once

#include "tools/demo_feeds/FeedWriter.h"

#include <string>

namespace vexa {

// Where the demo server serves it.
constexpr char kLiveFeedPath[] = "/rss/live.xml";
// The feed holds this many items, stamped on the next whole minutes.
constexpr int kLiveItemCount = 2;
constexpr UnixTime kLiveItemSpacing = 60;

// The feed as served at `now`: the items are stamped at the next
// kLiveItemCount whole minutes after `now` (so every pubDate is later than
// the Date of the same answer), oldest first. Everything an item says
// depends on its stamp alone, so the answer a minute later repeats the newer
// item unchanged (the launcher's key is title and pubDate) and adds one.
// Links are baseUrl + a page path of the demo tree.
std::string LiveFeedText(UnixTime now, const std::string& baseUrl);

// The first item's stamp at `now`: the next whole minute after it.
UnixTime FirstLiveStamp(UnixTime now);

}  // namespace vexa
