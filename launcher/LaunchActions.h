// What a confirmed click on a content tile does: start the live player, the
// Flash projector, the uninstaller or the blog tool, open the tile's link,
// or ask for an update; each launch is counted when the tile counts clicks.
#pragma once

namespace vexa {

class CContentTile;

// Runs on the tile's own launch thread.
void RunLaunchAction(CContentTile& tile);

}  // namespace vexa
