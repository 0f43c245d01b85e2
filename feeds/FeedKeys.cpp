// MD5 through CryptoAPI, and the names made with it.
#include "feeds/FeedKeys.h"

#include "framework/Handles.h"
#include "framework/Text.h"

#include <windows.h>
#include <wincrypt.h>

namespace vexa {

namespace {

struct ProviderCloser {
    static HCRYPTPROV Empty() noexcept { return 0; }
    static void Close(HCRYPTPROV h) noexcept { ::CryptReleaseContext(h, 0); }
};
struct HashCloser {
    static HCRYPTHASH Empty() noexcept { return 0; }
    static void Close(HCRYPTHASH h) noexcept { ::CryptDestroyHash(h); }
};

constexpr DWORD kMd5Bytes = 16;

}  // namespace

std::string Md5Hex(const void* data, size_t size) {
    UniqueResource<HCRYPTPROV, ProviderCloser> provider;
    HCRYPTPROV rawProvider = 0;
    // No key container is needed for hashing.
    if (!::CryptAcquireContextW(&rawProvider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return std::string();
    provider.reset(rawProvider);
    HCRYPTHASH rawHash = 0;
    if (!::CryptCreateHash(provider.get(), CALG_MD5, 0, 0, &rawHash)) return std::string();
    UniqueResource<HCRYPTHASH, HashCloser> hash(rawHash);
    const BYTE* bytes = static_cast<const BYTE*>(data);
    // CryptHashData takes a 32-bit length: feed larger inputs in pieces.
    while (size > 0) {
        const DWORD piece = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
        if (!::CryptHashData(hash.get(), bytes, piece, 0)) return std::string();
        bytes += piece;
        size -= piece;
    }
    BYTE digest[kMd5Bytes] = {};
    DWORD length = sizeof(digest);
    if (!::CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &length, 0) || length != kMd5Bytes)
        return std::string();
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(kMd5Bytes * 2);
    for (BYTE b : digest) {
        text.push_back(kHex[b >> 4]);
        text.push_back(kHex[b & 15]);
    }
    return text;
}

std::wstring Md5OfWide(const std::wstring& text) {
    // wchar_t is UTF-16LE on Windows: its bytes are the code units.
    std::string units;
    units.reserve(text.size() * 2);
    for (wchar_t c : text) {
        units.push_back(static_cast<char>(c & 0xFF));
        units.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    const std::string hex = Md5Hex(units.data(), units.size());
    return std::wstring(hex.begin(), hex.end());
}

std::wstring FeedFileName(const std::string& urlUtf8) {
    const std::wstring digest = Md5OfWide(Utf8ToWide(urlUtf8));
    return digest.empty() ? std::wstring() : digest + L".rss";
}

std::wstring ItemKey(const std::string& title, const std::string& pubDate) {
    if (title.empty() || pubDate.empty()) return std::wstring();
    return Md5OfWide(AnsiToWide(title) + AnsiToWide(pubDate));
}

}  // namespace vexa
