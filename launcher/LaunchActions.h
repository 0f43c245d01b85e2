// What a confirmed click on a content tile does: start the live player, the
// Flash projector, the uninstaller or the blog tool, open the tile's link,
// or ask for an update; each launch is counted when the tile counts clicks.
// Only web addresses and files inside the program folder ever reach the
// shell.
#pragma once

#include "service/LaunchRunner.h"

namespace vexa {

// Runs on the launch's own thread.
void RunLaunchAction(const LaunchRequest& request);

}  // namespace vexa
