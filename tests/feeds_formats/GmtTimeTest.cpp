// Item dates: the five tokens, their cuts and checks, the error texts, and
// the time values made from the fields.
#include "feeds/GmtTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vexa {
namespace {

const char kParseError[] = "pare gmt time error!";
const char kBadWeekday[] = "不是正确的周的天数！";
const char kBadDay[] = "不是正确的天数！";
const char kBadMonth[] = "不是正确的月的天数！";

struct Fields {
    int year, month, weekday, day, hour, minute, second;
};

std::string Show(const CalendarTime& t) {
    return std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) + " (" +
           std::to_string(t.dayOfWeek) + ") " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
           std::to_string(t.second);
}

std::string Show(const Fields& f) {
    CalendarTime t;
    t.year = f.year;
    t.month = f.month;
    t.dayOfWeek = f.weekday;
    t.day = f.day;
    t.hour = f.hour;
    t.minute = f.minute;
    t.second = f.second;
    return Show(t);
}

TEST(GmtTime, ParsesTheFirstFiveTokens) {
    const struct {
        std::string text;
        Fields fields;
    } cases[] = {
        {"Tue, 09 Dec 2008 08:00:00 +0800", {2008, 12, 2, 9, 8, 0, 0}},
        {"Tue, 09 Dec 2008 08:00:00 GMT", {2008, 12, 2, 9, 8, 0, 0}},  // the zone is ignored
        {"Tue, 09 Dec 2008 08:00:00 CST", {2008, 12, 2, 9, 8, 0, 0}},
        {"Sun, 07 Dec 2008 14:13:25 GMT", {2008, 12, 0, 7, 14, 13, 25}},
        {"Sat, 31 Jan 2009 23:59:59", {2009, 1, 6, 31, 23, 59, 59}},
        {"Sunday, 07 Dec 2008 09:05:07", {2008, 12, 0, 7, 9, 5, 7}},         // the first three letters
        {"Mon, 09 Dec", {0, 12, 1, 9, 0, 0, 0}},                             // missing tokens stay 0
        {"Wed,", {0, 0, 3, 0, 0, 0, 0}},
        {"  Tue,    09   Dec  2008   08:00:00  GMT", {2008, 12, 2, 9, 8, 0, 0}},  // runs of spaces
        {"Tue, 09 Dec 2008 9", {2008, 12, 2, 9, 9, 0, 0}},                   // a short time
        {"Tue, 09 Dec 2008 08:00:00123", {2008, 12, 2, 9, 8, 0, 1}},         // time cut to "08:00:001"
        {"Tue, 09 Dec 12345678901 08:00:00", {123456789, 12, 2, 9, 8, 0, 0}},  // year cut to 9 digits
        // Values as far as their digits go; the minute is read from the
        // fourth character on (":3", no digits), the second from the seventh.
        {"Tuesdayxyz, 9x Dec -12 1:2:3", {-12, 12, 2, 9, 1, 0, 0}},
        // Only 49 bytes are kept: the time is cut to "08".
        {std::string(30, ' ') + "Tue, 09 Dec 2008 08:30:00", {2008, 12, 2, 9, 8, 0, 0}},
        // ... and a bad month past them is never read.
        {std::string(45, ' ') + "Tue, 09 DEC", {0, 0, 2, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CGmtTime parser(c.text.c_str());
        CalendarTime out;
        out.milliseconds = 99;
        ASSERT_TRUE(parser.Parse(out)) << c.text << ": " << parser.GetTokenError();
        EXPECT_EQ(Show(out), Show(c.fields)) << c.text;
        EXPECT_EQ(out.milliseconds, 0);
        EXPECT_EQ(parser.GetError(), "");
        EXPECT_EQ(parser.year, c.fields.year);
        EXPECT_EQ(parser.weekday, c.fields.weekday);
    }
}

TEST(GmtTime, RefusesWithItsErrorTexts) {
    const struct {
        std::string text;
        const char* tokenError;
    } cases[] = {
        {"Tue, 32 Dec 2008 08:00:00 GMT", kBadDay},
        {"Tue, 00 Dec 2008 08:00:00 GMT", kBadDay},
        {"Tue, -1 Dec 2008 08:00:00 GMT", kBadDay},
        {"Mon Dec 2008", kBadDay},                      // "Dec" is no day
        {"Tue, 0000000009 Dec 2008", kBadDay},          // cut to "000000000"
        {"Tue,\t09 Dec 2008", kBadDay},                 // a tab separates nothing: the day is "Dec"
        {"Tue, 09 DEC 2008 08:00:00 GMT", kBadMonth},   // month names are case-sensitive
        {"Tue, 09 December 2008 08:00:00 GMT", kBadMonth},  // the whole token must match
        {"Tue, 09 Dec, 2008", kBadMonth},
        {"tue, 09 Dec 2008 08:00:00 GMT", kBadWeekday},
        {"Su, 07 Dec 2008", kBadWeekday},
        {"09 Dec 2008 08:00:00", kBadWeekday},
        {"", ""},                                       // nothing to parse
    };
    for (const auto& c : cases) {
        CGmtTime parser(c.text.c_str());
        CalendarTime out;
        out.year = 1999;
        out.hour = 7;
        EXPECT_FALSE(parser.Parse(out)) << c.text;
        EXPECT_EQ(parser.GetError(), kParseError) << c.text;
        EXPECT_EQ(parser.GetTokenError(), c.tokenError) << c.text;
        EXPECT_EQ(out.year, 1999) << "a failed parse writes nothing: " << c.text;
        EXPECT_EQ(out.hour, 7);
    }
    CGmtTime none(nullptr);
    CalendarTime out;
    EXPECT_FALSE(none.Parse(out));
    EXPECT_EQ(none.GetError(), kParseError);
}

// 2008-12-09 08:00:00 as seconds since 1970 in UTC; a local reading lies
// within the widest zone offsets of it.
constexpr FeedTime kDec9Utc = 1228809600;

CalendarTime Date(int year, int month, int day, int hour, int minute, int second) {
    CalendarTime t;
    t.year = year;
    t.month = month;
    t.day = day;
    t.hour = hour;
    t.minute = minute;
    t.second = second;
    return t;
}

TEST(GmtTime, TimeValuesAreLocalSecondCountsOf64Bits) {
    const FeedTime dec9 = ToFeedTime(Date(2008, 12, 9, 8, 0, 0));
    EXPECT_GE(dec9, kDec9Utc - 14 * 3600);
    EXPECT_LE(dec9, kDec9Utc + 14 * 3600);
    EXPECT_EQ(dec9 - ToFeedTime(Date(2008, 12, 9, 7, 59, 59)), 1);
    EXPECT_EQ(ToFeedTime(Date(2008, 12, 10, 8, 0, 0)) - dec9, 86400);
    // Fields past their ranges roll over as in any calendar reading.
    EXPECT_EQ(ToFeedTime(Date(2008, 11, 31, 0, 0, 0)), ToFeedTime(Date(2008, 12, 1, 0, 0, 0)));
    EXPECT_EQ(ToFeedTime(Date(2008, 12, 9, 0, 480, 0)), dec9);

    // Past 2038 the values keep counting.
    const FeedTime y2040 = ToFeedTime(Date(2040, 12, 9, 8, 0, 0));
    EXPECT_GT(y2040, static_cast<FeedTime>(INT32_MAX));
    EXPECT_EQ(ToFeedTime(Date(2040, 12, 10, 8, 0, 0)) - y2040, 86400);
    EXPECT_GT(ToFeedTime(Date(2999, 12, 1, 0, 0, 0)), y2040);

    // Dates no system here can place give 0.
    for (const CalendarTime& t : {Date(0, 12, 9, 0, 0, 0), Date(1900, 1, 1, 0, 0, 0), Date(1969, 6, 1, 0, 0, 0),
                                  Date(3001, 6, 1, 0, 0, 0), Date(2000000000, 1, 1, 0, 0, 0)}) {
        EXPECT_EQ(ToFeedTime(t), 0) << Show(t);
    }
}

TEST(GmtTime, ParseFeedTimeIgnoresTheZone) {
    FeedTime plus = 0, gmt = 0, cst = 0;
    ASSERT_TRUE(ParseFeedTime("Tue, 09 Dec 2008 08:00:00 +0800", plus));
    ASSERT_TRUE(ParseFeedTime("Tue, 09 Dec 2008 08:00:00 GMT", gmt));
    ASSERT_TRUE(ParseFeedTime("Tue, 09 Dec 2008 08:00:00 CST", cst));
    EXPECT_EQ(plus, ToFeedTime(Date(2008, 12, 9, 8, 0, 0)));
    EXPECT_EQ(plus, gmt);
    EXPECT_EQ(plus, cst);

    FeedTime shortDate = -5;
    ASSERT_TRUE(ParseFeedTime("Mon, 09 Dec", shortDate));
    EXPECT_EQ(shortDate, 0);  // year 0
    FeedTime untouched = 42;
    EXPECT_FALSE(ParseFeedTime("Tue, 32 Dec 2008 08:00:00 GMT", untouched));
    EXPECT_FALSE(ParseFeedTime(nullptr, untouched));
    EXPECT_EQ(untouched, 42);
}

}  // namespace
}  // namespace vexa
