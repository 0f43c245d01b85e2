// Appending the lines of a control's call log.
#include "CallLog.h"

#include "framework/Handles.h"

#include <cstdio>

namespace vexa::component {

namespace {

// A log path longer than this is no path we wrote.
constexpr DWORD kMaxLogPath = 32767;
// Texts from the host are logged up to this many characters (then "...").
constexpr size_t kMaxQuoted = 1000;

std::wstring LogPath(const wchar_t* variable) {
    const DWORD needed = ::GetEnvironmentVariableW(variable, nullptr, 0);
    if (needed <= 1 || needed > kMaxLogPath) return std::wstring();
    std::wstring path(needed, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(variable, &path[0], needed);
    if (length == 0 || length >= needed) return std::wstring();
    path.resize(length);
    return path;
}

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                             nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string bytes(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], length, nullptr,
                          nullptr);
    return bytes;
}

}  // namespace

bool AppendLogLine(const wchar_t* variable, const std::wstring& line) noexcept {
    try {
        const std::wstring path = LogPath(variable);
        if (path.empty()) return false;
        const std::string bytes = ToUtf8(line) + "\r\n";
        UniqueFile file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD written = 0;
        if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
            written != bytes.size())
            return false;
        return ::CloseHandle(file.release()) != FALSE;
    } catch (...) {
        return false;
    }
}

std::wstring QuoteLogText(const std::wstring& text) {
    std::wstring quoted = L"\"";
    const size_t shown = text.size() < kMaxQuoted ? text.size() : kMaxQuoted;
    for (size_t i = 0; i < shown; ++i) {
        const wchar_t c = text[i];
        switch (c) {
        case L'\\': quoted += L"\\\\"; break;
        case L'"': quoted += L"\\\""; break;
        case L'\n': quoted += L"\\n"; break;
        case L'\r': quoted += L"\\r"; break;
        case L'\t': quoted += L"\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                wchar_t escape[8];
                std::swprintf(escape, 8, L"\\x%02X", static_cast<unsigned>(c));
                quoted += escape;
            } else {
                quoted += c;
            }
        }
    }
    quoted += L'"';
    if (shown < text.size()) quoted += L"...";
    return quoted;
}

}  // namespace vexa::component
