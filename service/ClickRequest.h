// The click-count request line and the address rule it relies on. Portable:
// no Windows header, so the byte-exact request can be checked on any host.
#pragma once

#include <string>

namespace vexa {

// The longest click-count request, in bytes (the counting server reads it
// into a 1024-byte buffer with its terminator).
constexpr size_t kMaxClickRequest = 1023;

// True for exactly four decimal parts of 0..255 joined by dots, with no sign,
// no leading zero (the socket library would read "010" as octal), no spaces
// and nothing around them. Host names, "no" and "" are not addresses.
bool IsDottedIPv4(const std::string& address);

// Formats the click-count request for `key` (bytes in the system code page)
// sent to the server at `address`. Spaces and control characters are dropped
// from the key, so a CR or LF in it can never end the request line or add a
// header. False, with `request` untouched, for an empty key, an address that
// is not dotted IPv4, or a request longer than kMaxClickRequest bytes.
bool FormatClickRequest(const std::string& key, const std::string& address, std::string& request);

}  // namespace vexa
