// What a play id tells the player control about its channel. The control
// plays no stream: these marks, matched without regard to case, stand in
// for what a server would say about a channel.
//
//   id                     channel
//   ---------------------  ------------------------------------------------
//   (empty)                none: not played, no state, number 0
//   contains "offair"      off the air: not played, empty state, number 0
//   contains "area"        refused in the viewer's region: not played, and
//                          the control reports "Area Not Allowed!"
//   contains "nosize"      plays, but its video size never becomes known
//   ends in "@<w>x<h>"     plays with a video of w x h pixels (16..4096
//                          each); otherwise 320 x 240
//
// Code that only reads texts: no Windows header.
#pragma once

#include <string>

namespace vexa::component {

struct ChannelTraits {
    bool playable = false;      // non-empty, on the air, not refused
    bool offAir = false;
    bool regionLocked = false;
    bool sizeKnowable = true;   // false: "nosize"
    int width = 320;
    int height = 240;
};

ChannelTraits ReadPlayId(const std::wstring& playId);

// The state text of a channel: "Live" for a channel on the air, empty for
// an empty id and a channel off the air.
std::wstring ChannelState(const std::wstring& playId);

// A number per channel that stays the same for the same id (case aside):
// 1000..9999 for a channel on the air, 0 otherwise.
long ChannelNumber(const std::wstring& playId);

}  // namespace vexa::component
