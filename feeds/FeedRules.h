// The feed reader's rules that need no window: refresh periods, timer ids
// and which items of a downloaded feed become notices. Portable.
#pragma once

#include "feeds/GmtTime.h"

#include <cstddef>
#include <cstdint>

namespace vexa {

// The notice queue tick and the periodic save of the shown record.
constexpr unsigned kNoticeQueueTimer = 333;
constexpr unsigned kSaveRecordTimer = 444;
// Feeds are numbered from here by their position in the subscription list.
constexpr unsigned kFirstFeedTimer = 222;

// refreshminute (decimal minutes) as a period in milliseconds: value x
// 60 000, and 300 000 for anything below a minute (0, negative, no digits).
uint32_t RefreshPeriodMs(const char* refreshminute);

// The timer id of the feed at `position` of the subscription list: 222 +
// position while that stays below 333; later feeds get ids above 444, so no
// feed ever shares an id with another or with the two timers above.
unsigned FeedTimerId(size_t position);

// What the reader knows of one item when a feed has been downloaded.
struct ItemFacts {
    bool pubDateParses = false;
    FeedTime pubTime = 0;
    bool endDateParses = false;  // false also when the item has none
    FeedTime endTime = 0;
    bool shown = false;  // its key is in the record of shown notices
};

// Whether the item becomes a notice: its pubDate parses, it was published
// after lastTime (or, on the feed's first pass, its endDate lies after
// lastTime) and it has not been shown yet.
bool IsNewItem(const ItemFacts& item, bool firstPass, FeedTime lastTime);

}  // namespace vexa
