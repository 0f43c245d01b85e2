#!/usr/bin/env bash
# Player benchmark: the live player with its control registered, idle
# (started with "NULL") and playing the stand-in control's test card, and a
# bare Win32 window, each started under Wine and measured from outside: CPU
# use over a few seconds and private bytes. Prints the figures side by side.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
rounds=${1:-3}
bash "$top/scripts/setup.sh" "$build"
cmake --build "$build" --target player_bench bare_window VEXAPlayer player_skin

work="$build/bench-player"
rm -rf "$work"
mkdir -p "$work/tv" "$work/bare"
cp "$build/dist/tv/"* "$work/tv/"
cp "$build/bench/bare_window.exe" "$work/bare/"

export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
source "$top/scripts/xvfb.sh"
control="$(winepath -w "$work/tv/VEXAPlayer.ocx")"
trap 'wine regsvr32 /s /u "$control" 2>/dev/null || true; wineserver -k 2>/dev/null || true; kill ${_vexa_xvfb_pid:-} 2>/dev/null || true' EXIT
wine regsvr32 /s "$control"
wine "$build/bench/player_bench.exe" --rounds "$rounds" --seconds 5 \
    --player "$(winepath -w "$work/tv/VEXAPlayer.exe")" \
    --bare "$(winepath -w "$work/bare/bare_window.exe")"
