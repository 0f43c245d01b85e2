// Text conversions between the byte texts of files and wire formats (UTF-8
// or the system's ANSI code page) and the wide strings shown on screen.
#pragma once

#include <string>

namespace vexa {

// UTF-8 to UTF-16; a null or empty text gives an empty string.
std::wstring Utf8ToWide(const char* text);
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
// UTF-16 to the system's ANSI code page (characters it lacks become '?').
std::string WideToAnsi(const wchar_t* text);
std::string WideToAnsi(const std::wstring& text);
// The system's ANSI code page to UTF-16.
std::wstring AnsiToWide(const char* text);
std::wstring AnsiToWide(const std::string& text);

// Text read from a file whose encoding is not certain: UTF-8 when the bytes
// are valid UTF-8, else the system's ANSI code page (older files).
std::wstring TextToWide(const std::string& text);

}  // namespace vexa
