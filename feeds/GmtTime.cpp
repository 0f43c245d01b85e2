// Item dates: the first five space-separated tokens of an RFC 822 style date
// (weekday, day, month, year, time); the zone and anything after it are
// ignored. The fields become a time value as local calendar time.
#include "feeds/GmtTime.h"

#include "feeds/FeedXml.h"

#include <algorithm>
#include <ctime>
#include <time.h>

namespace vexa {
namespace {

const char kParseError[] = "pare gmt time error!";
const char kBadWeekday[] = "不是正确的周的天数！";
const char kBadDay[] = "不是正确的天数！";
const char kBadMonth[] = "不是正确的月的天数！";

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr int kTokens = 5;
constexpr size_t kTokenChars = 9;

// The last second the Windows runtime's 64-bit conversion places
// (3000-12-31 23:59:59 UTC); the host build gives 0 past it too, so both
// builds agree on every date.
constexpr FeedTime kLastPlaceable = 32535215999;
// Parsed fields stay far below this; a caller's own larger values would
// overflow the calendar structure's int fields.
constexpr int kFieldLimit = 1000000000;

bool InRange(int value) { return value > -kFieldLimit && value < kFieldLimit; }

}  // namespace

CGmtTime::CGmtTime(const char* text) {
    if (!text) return;
    // The last byte of the buffer always stays its end.
    for (size_t i = 0; i + 1 < sizeof(m_buffer) && text[i]; ++i) m_buffer[i] = text[i];
}

bool CGmtTime::Parse(CalendarTime& out) {
    m_strTokenError.clear();
    bool parsed = m_buffer[0] != '\0';
    const char* p = m_buffer;
    for (int index = 0; parsed && index < kTokens; ++index) {
        while (*p == ' ') ++p;  // a run of spaces is one separator
        if (!*p) break;         // fewer tokens: the missing fields keep their values
        const char* start = p;
        while (*p && *p != ' ') ++p;
        const size_t length = std::min(static_cast<size_t>(p - start), kTokenChars);
        parsed = ReadToken(index, std::string(start, length));
    }
    if (!parsed) {
        m_strError = kParseError;
        return false;
    }
    out.year = year;
    out.month = month;
    out.dayOfWeek = weekday;
    out.day = day;
    out.hour = hour;
    out.minute = minute;
    out.second = second;
    out.milliseconds = 0;
    return true;
}

bool CGmtTime::ReadToken(int index, const std::string& token) {
    switch (index) {
    case 0:  // weekday: its first three characters ("Sun," matches)
        for (int i = 0; i < 7; ++i) {
            if (token.compare(0, 3, kWeekdays[i]) == 0) {
                weekday = i;
                return true;
            }
        }
        m_strTokenError = kBadWeekday;
        return false;
    case 1: {  // day of the month
        const int value = feedxml::DecimalValue(token.c_str());
        if (value < 1 || value > 31) {
            m_strTokenError = kBadDay;
            return false;
        }
        day = value;
        return true;
    }
    case 2:  // month: the whole token, case and all
        for (int i = 0; i < 12; ++i) {
            if (token == kMonths[i]) {
                month = i + 1;
                return true;
            }
        }
        m_strTokenError = kBadMonth;
        return false;
    case 3:
        year = feedxml::DecimalValue(token.c_str());
        return true;
    default:  // "hh:mm:ss": the values from the first, fourth and seventh character
        hour = feedxml::DecimalValue(token.c_str());
        minute = token.size() > 3 ? feedxml::DecimalValue(token.c_str() + 3) : 0;
        second = token.size() > 6 ? feedxml::DecimalValue(token.c_str() + 6) : 0;
        return true;
    }
}

FeedTime ToFeedTime(const CalendarTime& time) {
    if (!InRange(time.year) || !InRange(time.month) || !InRange(time.day) || !InRange(time.hour) ||
        !InRange(time.minute) || !InRange(time.second))
        return 0;
    std::tm fields{};
    fields.tm_year = time.year - 1900;
    fields.tm_mon = time.month - 1;
    fields.tm_mday = time.day;
    fields.tm_hour = time.hour;
    fields.tm_min = time.minute;
    fields.tm_sec = time.second;
    fields.tm_isdst = -1;  // daylight saving as the system decides
#ifdef _WIN32
    // MinGW's 32-bit time_t would end in 2038: take the 64-bit conversion.
    const FeedTime value = _mktime64(&fields);
#else
    static_assert(sizeof(std::time_t) >= sizeof(FeedTime), "time values need 64 bits");
    const FeedTime value = std::mktime(&fields);
#endif
    // -1 is the conversion's failure; times before 1970 are no times of a
    // feed either.
    if (value < 0 || value > kLastPlaceable) return 0;
    return value;
}

bool ParseFeedTime(const char* text, FeedTime& value) {
    CGmtTime parser(text);
    CalendarTime time;
    if (!parser.Parse(time)) return false;
    value = ToFeedTime(time);
    return true;
}

}  // namespace vexa
