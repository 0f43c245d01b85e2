// The call log of a control: when the environment variable the control names
// holds a file path, every call and event is appended to that file as one
// UTF-8 line ending in CR LF. Each line is written with one WriteFile on a
// file opened for appending and closed again, so a reader sees it at once
// and several writers never interleave within a line.
#pragma once

#include <string>

namespace vexa::component {

// Appends `line`; false when the variable is unset or the write failed.
bool AppendLogLine(const wchar_t* variable, const std::wstring& line) noexcept;

// `text` in double quotes, with backslash, quote and control characters
// escaped (\\, \", \n, \r, \t, \xHH), so one argument stays one token;
// past 1000 characters the rest is left out and "..." follows the quote.
std::wstring QuoteLogText(const std::wstring& text);

}  // namespace vexa::component
