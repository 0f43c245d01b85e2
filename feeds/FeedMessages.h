// Messages between the feed manager, its workers and its notices.
#pragma once

#include <windows.h>

namespace vexa {

// Feed worker -> feed manager, sent: lParam is the FeedJob whose file has
// been downloaded and checked.
constexpr UINT WM_RSS_FEED_READY = WM_USER + 444;
// Notice -> its owner, posted: the notice window has been destroyed.
constexpr UINT WM_POPMSG_CLOSED = WM_USER + 38;

}  // namespace vexa
