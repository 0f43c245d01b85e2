// The click-count request: one raw HTTP GET to the counting server, whose
// answer is never read for meaning. Used by the content thread, the tile
// launch actions and the feed notices.
#pragma once

#include <string>

namespace vexa {

// Sends the click-count request for `key` (bytes in the system code page) to
// the dotted IPv4 `address` at `port`. False when nothing could be tried: an
// empty key or address, port 0, an address that is not dotted IPv4, a request
// too long to send, or no socket. True once a connection was attempted, also
// when it never came up. Blocks for at most about 6 s (3 s to connect, 3 s
// for an answer). Reentrant: every call starts and releases the socket
// library itself.
bool ClickCount(const std::string& key, const std::string& address, unsigned short port);

}  // namespace vexa
