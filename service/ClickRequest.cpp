// Formatting of the click-count request and the dotted-address check.

#include "service/ClickRequest.h"

namespace vexa {

namespace {

// Bytes dropped from a key: the space, the C0 controls and DEL. None of them
// can be the trail byte of a double-byte character in the system code pages
// the launcher runs under (trail bytes start at 0x40), so dropping them never
// splits a character.
bool IsDroppedKeyByte(unsigned char c) { return c <= 0x20 || c == 0x7F; }

}  // namespace

bool IsDottedIPv4(const std::string& address) {
    size_t pos = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= address.size() || address[pos] != '.') return false;
            ++pos;
        }
        const size_t start = pos;
        unsigned value = 0;
        while (pos < address.size() && pos - start < 4 && address[pos] >= '0' && address[pos] <= '9')
            value = value * 10 + static_cast<unsigned>(address[pos++] - '0');
        const size_t digits = pos - start;
        if (digits == 0 || digits > 3 || value > 255) return false;
        if (digits > 1 && address[start] == '0') return false;
    }
    return pos == address.size();
}

bool FormatClickRequest(const std::string& key, const std::string& address, std::string& request) {
    if (key.empty() || !IsDottedIPv4(address)) return false;

    static const char kHead[] = "GET /?links_url=";
    static const char kMiddle[] = " HTTP/1.1\r\nUser-Agent: VEXABOX\r\nHost: ";
    static const char kTail[] = "\r\n\r\n";
    const size_t fixed = (sizeof(kHead) - 1) + (sizeof(kMiddle) - 1) + (sizeof(kTail) - 1) + address.size();

    std::string stripped;
    stripped.reserve(key.size() < kMaxClickRequest ? key.size() : kMaxClickRequest);
    for (const char c : key) {
        if (IsDroppedKeyByte(static_cast<unsigned char>(c))) continue;
        // Refuse rather than cut: half a key would count a different click.
        if (fixed + stripped.size() >= kMaxClickRequest) return false;
        stripped.push_back(c);
    }

    std::string text;
    text.reserve(fixed + stripped.size());
    text.append(kHead).append(stripped).append(kMiddle).append(address).append(kTail);
    request.swap(text);
    return true;
}

}  // namespace vexa
