// Reading the marks of a play id.
#include "ChannelId.h"

namespace vexa::component {

namespace {

constexpr int kMinSide = 16;
constexpr int kMaxSide = 4096;

wchar_t Lower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

std::wstring Lowered(const std::wstring& text) {
    std::wstring lowered = text;
    for (wchar_t& c : lowered) c = Lower(c);
    return lowered;
}

// Digits [begin, end) as a side length; false when not all digits or out
// of range.
bool ReadSide(const std::wstring& text, size_t begin, size_t end, int& side) {
    if (begin >= end || end - begin > 4) return false;
    int value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < L'0' || text[i] > L'9') return false;
        value = value * 10 + (text[i] - L'0');
    }
    if (value < kMinSide || value > kMaxSide) return false;
    side = value;
    return true;
}

// "@<w>x<h>" at the very end of `lowered`.
bool ReadSizeSuffix(const std::wstring& lowered, int& width, int& height) {
    const size_t at = lowered.rfind(L'@');
    if (at == std::wstring::npos) return false;
    const size_t x = lowered.find(L'x', at + 1);
    if (x == std::wstring::npos) return false;
    int w = 0;
    int h = 0;
    if (!ReadSide(lowered, at + 1, x, w) || !ReadSide(lowered, x + 1, lowered.size(), h)) return false;
    width = w;
    height = h;
    return true;
}

}  // namespace

ChannelTraits ReadPlayId(const std::wstring& playId) {
    ChannelTraits traits;
    if (playId.empty()) return traits;
    const std::wstring lowered = Lowered(playId);
    traits.offAir = lowered.find(L"offair") != std::wstring::npos;
    traits.regionLocked = lowered.find(L"area") != std::wstring::npos;
    traits.sizeKnowable = lowered.find(L"nosize") == std::wstring::npos;
    ReadSizeSuffix(lowered, traits.width, traits.height);
    traits.playable = !traits.offAir && !traits.regionLocked;
    return traits;
}

std::wstring ChannelState(const std::wstring& playId) {
    if (playId.empty() || ReadPlayId(playId).offAir) return std::wstring();
    return L"Live";
}

long ChannelNumber(const std::wstring& playId) {
    if (playId.empty() || ReadPlayId(playId).offAir) return 0;
    // FNV-1a over the lowered UTF-16 code units.
    unsigned long hash = 2166136261u;
    for (const wchar_t c : Lowered(playId)) {
        hash ^= static_cast<unsigned long>(c) & 0xFFFFu;
        hash = (hash * 16777619u) & 0xFFFFFFFFu;
    }
    return 1000 + static_cast<long>(hash % 9000u);
}

}  // namespace vexa::component
