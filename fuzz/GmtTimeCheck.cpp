// The item date parser and the period rule on arbitrary texts, against a
// model written with the standard library's own splitting and number
// reading: the same verdict, fields and error texts; nothing written on a
// failure; only the first 49 bytes count; the time value of a parsed date
// is never negative; and refreshminute always gives a period a timer keeps.
#include "feeds/FeedRules.h"
#include "feeds/GmtTime.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace vexa::fuzz {
namespace {

const char kParseError[] = "pare gmt time error!";

long long Number(const std::string& text) {
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    return std::clamp<long long>(value, INT32_MIN, INT32_MAX);
}

struct ModelDate {
    bool parsed = false;
    std::string tokenError;
    CalendarTime time;

    explicit ModelDate(std::string text) {
        text = text.substr(0, 49);
        if (text.empty()) return;
        static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
        static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        size_t at = 0;
        for (int index = 0; index < 5; ++index) {
            const size_t start = text.find_first_not_of(' ', at);
            if (start == std::string::npos) break;
            const size_t end = std::min(text.find(' ', start), text.size());
            const std::string token = text.substr(start, std::min<size_t>(end - start, 9));
            at = end;
            if (index == 0) {
                const auto* found = std::find_if(std::begin(kDays), std::end(kDays), [&](const char* day) {
                    return token.size() >= 3 && token.substr(0, 3) == day;
                });
                if (found == std::end(kDays)) {
                    tokenError = "不是正确的周的天数！";
                    return;
                }
                time.dayOfWeek = static_cast<int>(found - std::begin(kDays));
            } else if (index == 1) {
                const long long day = Number(token);
                if (day < 1 || day > 31) {
                    tokenError = "不是正确的天数！";
                    return;
                }
                time.day = static_cast<int>(day);
            } else if (index == 2) {
                const auto* found = std::find(std::begin(kMonths), std::end(kMonths), token);
                if (found == std::end(kMonths)) {
                    tokenError = "不是正确的月的天数！";
                    return;
                }
                time.month = static_cast<int>(found - std::begin(kMonths)) + 1;
            } else if (index == 3) {
                time.year = static_cast<int>(Number(token));
            } else {
                time.hour = static_cast<int>(Number(token));
                time.minute = token.size() > 3 ? static_cast<int>(Number(token.substr(3))) : 0;
                time.second = token.size() > 6 ? static_cast<int>(Number(token.substr(6))) : 0;
            }
        }
        parsed = true;
    }
};

bool SameTime(const CalendarTime& a, const CalendarTime& b) {
    return a.year == b.year && a.month == b.month && a.dayOfWeek == b.dayOfWeek && a.day == b.day &&
           a.hour == b.hour && a.minute == b.minute && a.second == b.second && a.milliseconds == b.milliseconds;
}

}  // namespace

std::string CheckGmtTime(const unsigned char* data, size_t size) {
    // The parser takes a C text: the bytes up to the first zero.
    const std::string text(reinterpret_cast<const char*>(data),
                           static_cast<size_t>(std::find(data, data + size, 0) - data));

    CGmtTime parser(text.c_str());
    CalendarTime out;
    out.year = -7;  // a mark: a failed parse must leave it
    const CalendarTime before = out;
    const bool parsed = parser.Parse(out);
    const ModelDate model(text);
    if (parsed != model.parsed) return parsed ? "parsed what the model refuses" : "refused what the model parses";
    if (parser.GetTokenError() != model.tokenError) return "the token error differs from the model's";
    if (!parsed) {
        if (parser.GetError() != kParseError) return "a failure without the parse error text";
        if (!SameTime(out, before)) return "a failed parse wrote its output";
    } else {
        if (!parser.GetError().empty()) return "a parse that succeeded left an error text";
        if (!SameTime(out, model.time)) return "the fields differ from the model's";
        if (out.dayOfWeek < 0 || out.dayOfWeek > 6 || out.day < 0 || out.day > 31 || out.month < 0 || out.month > 12)
            return "a field out of its range";
        const FeedTime value = ToFeedTime(out);
        if (value < 0) return "a time value before 1970";
        if (ToFeedTime(out) != value) return "the time value changed between two conversions";
        FeedTime direct = -1;
        if (!ParseFeedTime(text.c_str(), direct) || direct != value) return "ParseFeedTime disagrees";
    }
    // The same text in a second parser: only the first 49 bytes are kept.
    CGmtTime cut(text.substr(0, 49).c_str());
    CalendarTime cutOut = before;
    if (cut.Parse(cutOut) != parsed || !SameTime(cutOut, out)) return "bytes past the 49th changed the result";

    // The text as a refreshminute: a minute at least, never past what a
    // window timer keeps, and five minutes for anything under a minute.
    const long long minutes = Number(text);
    const uint32_t period = RefreshPeriodMs(text.c_str());
    const uint32_t expected = minutes < 1 ? 300000u : static_cast<uint32_t>(std::min(minutes * 60000, 0x7FFFFFFFLL));
    if (period != expected) return "the refresh period differs from minutes x 60000";
    return {};
}

}  // namespace vexa::fuzz
