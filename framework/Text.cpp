// Text conversions through MultiByteToWideChar / WideCharToMultiByte.
#include "Text.h"

#include <windows.h>

namespace vexa {
namespace {

std::wstring ToWide(UINT codePage, const char* text, size_t length) {
    if (!text || length == 0 || length > 0x7fffffff) return {};
    const int n = ::MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), &out[0], n);
    return out;
}

std::string ToBytes(UINT codePage, const wchar_t* text, size_t length) {
    if (!text || length == 0 || length > 0x7fffffff) return {};
    const int n = ::WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(codePage, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
    return out;
}

}  // namespace

std::wstring Utf8ToWide(const char* text) { return text ? ToWide(CP_UTF8, text, strlen(text)) : std::wstring(); }
std::wstring Utf8ToWide(const std::string& text) { return ToWide(CP_UTF8, text.data(), text.size()); }
std::string WideToUtf8(const std::wstring& text) { return ToBytes(CP_UTF8, text.data(), text.size()); }
std::string WideToAnsi(const wchar_t* text) { return text ? ToBytes(CP_ACP, text, wcslen(text)) : std::string(); }
std::string WideToAnsi(const std::wstring& text) { return ToBytes(CP_ACP, text.data(), text.size()); }
std::wstring AnsiToWide(const char* text) { return text ? ToWide(CP_ACP, text, strlen(text)) : std::wstring(); }
std::wstring AnsiToWide(const std::string& text) { return ToWide(CP_ACP, text.data(), text.size()); }

std::wstring TextToWide(const std::string& text) {
    if (text.empty() || text.size() > 0x7fffffff) return {};
    const bool utf8 = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                            nullptr, 0) > 0;
    return utf8 ? Utf8ToWide(text) : AnsiToWide(text);
}

}  // namespace vexa
