// The click-count request on server-given texts: the address (first line)
// and the key (the rest, line breaks included, since a key from the content
// list must never break the request line).
#include "fuzz/FuzzCheck.h"
#include "service/ClickRequest.h"

namespace vexa::fuzz {
namespace {

// Dotted IPv4 stated once more by splitting at the dots.
bool IsDottedQuad(const std::string& address) {
    size_t count = 0;
    size_t start = 0;
    for (size_t i = 0; i <= address.size(); ++i) {
        if (i < address.size() && address[i] != '.') continue;
        const std::string part = address.substr(start, i - start);
        start = i + 1;
        if (++count > 4 || part.empty() || part.size() > 3) return false;
        int value = 0;
        for (const char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if ((part.size() > 1 && part[0] == '0') || value > 255) return false;
    }
    return count == 4;
}

}  // namespace

std::string CheckClickRequest(const unsigned char* data, size_t size) {
    const auto f = SplitFields(std::string(reinterpret_cast<const char*>(data), size), 2);
    const std::string& address = f[0];
    const std::string& key = f[1];

    const bool dotted = IsDottedIPv4(address);
    if (dotted != IsDottedQuad(address)) return "IsDottedIPv4 is wrong about \"" + address + "\"";

    std::string kept;
    for (const char c : key) {
        const auto u = static_cast<unsigned char>(c);
        if (u > 0x20 && u != 0x7F) kept += c;
    }
    const std::string expected =
        "GET /?links_url=" + kept + " HTTP/1.1\r\nUser-Agent: VEXABOX\r\nHost: " + address + "\r\n\r\n";
    const bool expectedOk = !key.empty() && dotted && expected.size() <= kMaxClickRequest;

    std::string request = "untouched";
    const bool ok = FormatClickRequest(key, address, request);
    if (ok != expectedOk) return ok ? "a request that must be refused was made" : "a valid request was refused";
    if (ok ? request != expected : request != "untouched") return "the request is not the expected bytes";
    return {};
}

}  // namespace vexa::fuzz
