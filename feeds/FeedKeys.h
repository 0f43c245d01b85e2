// Names the feed reader derives with MD5: the file a feed is kept in and the
// key under which a shown item is recorded. Existing record files hold keys
// made exactly this way, so the conversions below must not change.
#pragma once

#include <cstddef>
#include <string>

namespace vexa {

// The MD5 digest of the bytes as 32 lowercase hexadecimal digits, from the
// system's cryptography service; empty when the service is not available.
std::string Md5Hex(const void* data, size_t size);

// MD5 over the UTF-16LE code units of `text` (no terminator), as wide text.
std::wstring Md5OfWide(const std::wstring& text);

// "<md5 of the URL>.rss": the URL (UTF-8) is taken as wide text.
std::wstring FeedFileName(const std::string& urlUtf8);

// The key of an item: title then pubDate, each read in the system code page
// (not UTF-8), joined and digested. Empty when either is empty.
std::wstring ItemKey(const std::string& title, const std::string& pubDate);

}  // namespace vexa
