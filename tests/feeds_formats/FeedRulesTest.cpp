// The feed reader's rules: refresh periods from refreshminute, timer ids
// that never meet, and which items of a downloaded feed become notices.
#include "feeds/FeedRules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vexa {
namespace {

TEST(FeedRules, RefreshPeriodFromMinutes) {
    const struct {
        const char* minutes;
        uint32_t period;
    } cases[] = {
        {"0", 300000},          {"x", 300000},        {"", 300000},     {nullptr, 300000},
        {"-5", 300000},         {"1", 60000},          {"30", 1800000},  {"15", 900000},
        {" 2", 120000},         {"2x", 120000},        {"+3", 180000},
        {"35791", 2147460000},  // the longest period that fits a window timer exactly
        {"35792", 0x7FFFFFFF},  // longer ones wait the longest a timer keeps
        {"99999999999", 0x7FFFFFFF},
        {"-99999999999", 300000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RefreshPeriodMs(c.minutes), c.period) << (c.minutes ? c.minutes : "(null)");
    }
}

TEST(FeedRules, TimerIdsNeverMeet) {
    EXPECT_EQ(FeedTimerId(0), 222u);
    EXPECT_EQ(FeedTimerId(110), 332u);
    EXPECT_EQ(FeedTimerId(111), 445u);
    EXPECT_EQ(FeedTimerId(112), 446u);
    std::set<unsigned> ids;
    for (size_t position = 0; position < 200; ++position) {
        const unsigned id = FeedTimerId(position);
        EXPECT_NE(id, kNoticeQueueTimer) << position;
        EXPECT_NE(id, kSaveRecordTimer) << position;
        EXPECT_TRUE(id < kNoticeQueueTimer || id > kSaveRecordTimer) << position;
        EXPECT_TRUE(ids.insert(id).second) << "id " << id << " twice";
    }
    EXPECT_EQ(ids.size(), 200u);
}

// The feed's last time is 1000 in every case.
TEST(FeedRules, WhichItemsAreNew) {
    constexpr FeedTime kLast = 1000;
    const struct {
        const char* what;
        bool firstPass;
        bool endParses;
        FeedTime end;
        bool pubParses;
        FeedTime pub;
        bool shown;
        bool isNew;
    } cases[] = {
        {"published after the last time", false, false, 0, true, 1001, false, true},
        {"published at the last time", false, false, 0, true, 1000, false, false},
        {"published before it (not queued, not in the record)", false, false, 0, true, 999, false, false},
        {"already shown, however new", false, false, 0, true, 5000, true, false},
        {"no publication date, whatever the end date", true, true, 9000, false, 0, false, false},
        {"first pass: an end date still ahead lets an older item through", true, true, 2000, true, 500, false, true},
        {"first pass: an end date at the last time does not", true, true, 1000, true, 500, false, false},
        {"first pass: an end date that does not parse does not", true, false, 2000, true, 500, false, false},
        {"first pass, end date ahead, but already shown", true, true, 2000, true, 500, true, false},
        {"later passes ignore the end date", false, true, 2000, true, 500, false, false},
        {"a passed end date never hides a new item", true, true, 500, true, 1001, false, true},
        {"... on later passes neither", false, true, 500, true, 1001, false, true},
        {"year-0 dates read as time 0", true, true, 0, true, 0, false, false},
    };
    for (const auto& c : cases) {
        ItemFacts item;
        item.endDateParses = c.endParses;
        item.endTime = c.end;
        item.pubDateParses = c.pubParses;
        item.pubTime = c.pub;
        item.shown = c.shown;
        EXPECT_EQ(IsNewItem(item, c.firstPass, kLast), c.isNew) << c.what;
    }
}

// The first run with an empty record: the feed's last time is the server
// date, so only what was published after it, and on the first copy what
// stays worth showing past it, becomes a notice; a later copy compares with
// the newest publication time queued.
TEST(FeedRules, FirstRunAgainstTheServerDate) {
    FeedTime server = 0, before = 0, after = 0, endAhead = 0;
    ASSERT_TRUE(ParseFeedTime("Tue, 09 Dec 2008 08:00:00 +0800", server));
    ASSERT_TRUE(ParseFeedTime("Tue, 09 Dec 2008 07:00:00 +0800", before));
    ASSERT_TRUE(ParseFeedTime("Tue, 09 Dec 2008 09:00:00 +0800", after));
    ASSERT_TRUE(ParseFeedTime("Wed, 31 Dec 2008 23:59:59 GMT", endAhead));

    ItemFacts old;
    old.pubDateParses = true;
    old.pubTime = before;
    ItemFacts fresh = old;
    fresh.pubTime = after;
    ItemFacts lasting = old;
    lasting.endDateParses = true;
    lasting.endTime = endAhead;

    EXPECT_FALSE(IsNewItem(old, true, server));
    EXPECT_TRUE(IsNewItem(fresh, true, server));
    EXPECT_TRUE(IsNewItem(lasting, true, server));
    // The next copy: the last time is now the newest one queued.
    EXPECT_FALSE(IsNewItem(fresh, false, after));
    EXPECT_FALSE(IsNewItem(lasting, false, after));
}

}  // namespace
}  // namespace vexa
