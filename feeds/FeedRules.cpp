// Refresh periods, feed timer ids and the rule that picks the items of a
// downloaded feed that become notices.
#include "feeds/FeedRules.h"

#include "feeds/FeedXml.h"

namespace vexa {
namespace {

constexpr uint32_t kMinuteMs = 60000;
constexpr uint32_t kDefaultPeriodMs = 300000;
// The longest period a window timer keeps (USER_TIMER_MAXIMUM, about 24.8
// days); a longer refreshminute waits this long instead of wrapping round to
// a short period.
constexpr uint32_t kLongestPeriodMs = 0x7FFFFFFF;

// Feeds take 222 up to 332; from position 111 on they continue above the
// save timer's 444.
constexpr size_t kLowFeedIds = kNoticeQueueTimer - kFirstFeedTimer;
constexpr unsigned kFirstHighFeedTimer = kSaveRecordTimer + 1;

}  // namespace

uint32_t RefreshPeriodMs(const char* refreshminute) {
    const int64_t minutes = feedxml::DecimalValue(refreshminute);
    if (minutes < 1) return kDefaultPeriodMs;
    const int64_t period = minutes * kMinuteMs;
    return period > kLongestPeriodMs ? kLongestPeriodMs : static_cast<uint32_t>(period);
}

unsigned FeedTimerId(size_t position) {
    // Positions are bounded by the outlines a list within the XML gate's
    // size can hold, far below where the ids would wrap round.
    if (position < kLowFeedIds) return kFirstFeedTimer + static_cast<unsigned>(position);
    return kFirstHighFeedTimer + static_cast<unsigned>(position - kLowFeedIds);
}

bool IsNewItem(const ItemFacts& item, bool firstPass, FeedTime lastTime) {
    // On the first handled copy of a feed, an end date still ahead lets an
    // older item through; it never holds back an item published later.
    const bool force = firstPass && item.endDateParses && item.endTime > lastTime;
    return item.pubDateParses && (item.pubTime > lastTime || force) && !item.shown;
}

}  // namespace vexa
