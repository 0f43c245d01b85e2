// The date parser of feed items ("Sun, 07 Dec 2008 14:13:25 GMT"), and the
// time values the feed reader compares: 64-bit second counts.
#pragma once

#include <cstdint>
#include <string>

namespace vexa {

// Seconds since 1970-01-01 00:00 local time; 64 bits, so dates after 2038
// compare correctly.
using FeedTime = int64_t;

// A parsed date: the fields as written, milliseconds always 0.
struct CalendarTime {
    int year = 0;
    int month = 0;  // 1 to 12
    int dayOfWeek = 0;  // 0 (Sunday) to 6
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliseconds = 0;
};

class CGmtTime {
public:
    // Keeps at most 49 bytes of `text`; null leaves the buffer empty.
    explicit CGmtTime(const char* text);

    // Fills `out` from the first five tokens of the text; false (with
    // "pare gmt time error!" as the error text, `out` untouched) when a
    // token is not what it must be.
    bool Parse(CalendarTime& out);
    const std::string& GetError() const { return m_strError; }
    // Why the last parse failed at a token: "不是正确的周的天数！" (weekday),
    // "不是正确的天数！" (day) or "不是正确的月的天数！" (month); empty when no
    // token was refused (an empty text fails with the error text only).
    const std::string& GetTokenError() const { return m_strTokenError; }

    int second = 0;
    int minute = 0;
    int hour = 0;
    int day = 0;
    int month = 0;
    int year = 0;
    int weekday = 0;

private:
    // Takes token `index` (0 to 4) into the fields; false when it is refused.
    bool ReadToken(int index, const std::string& token);

    char m_buffer[50] = {};
    std::string m_strError;
    std::string m_strTokenError;
};

// Reads the fields as a local calendar time (daylight saving as the system
// decides). A date the system cannot place (a year before 1970, say) gives 0.
FeedTime ToFeedTime(const CalendarTime& time);

// Parse and ToFeedTime in one: false when the text does not parse.
bool ParseFeedTime(const char* text, FeedTime& value);

}  // namespace vexa
