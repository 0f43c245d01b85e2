#!/usr/bin/env bash
# Builds the programs without a release key (-DVEXA_RELEASE_PUBLIC_KEY=OFF)
# in build-unsigned/ and runs the tests of the update service, the tiles,
# the feed reader, the channel list and the launcher and player as programs
# under Wine: without a key the programs check no signature and behave
# exactly as before signed releases, and the same tests pass unchanged.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build-unsigned"

bash "$top/scripts/setup.sh" "$build"
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" >/dev/null
else
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" \
        -DVEXA_RELEASE_PUBLIC_KEY=OFF >/dev/null
fi
cmake --build "$build"

source "$top/scripts/xvfb.sh"
export WINEPREFIX="$build/wineprefix"
trap 'wineserver -k 2>/dev/null || true; kill ${_vexa_xvfb_pid:-} 2>/dev/null || true' EXIT
wineserver -k 2>/dev/null || true
wineserver -p
WINEDEBUG=-all wine cmd /c exit </dev/null >/dev/null 2>&1 || true
echo "[test-unsigned] the update, tiles, feeds and channel tests under Wine"
cd "$build"
ctest --output-on-failure -j2 -R 'update_service|service_fetch|feed_reader|feeds|notice|channel_update|player|launcher'
