#!/usr/bin/env bash
# Start-up benchmark: the launcher in normal mode (a folder holding only
# vexabox.exe and default.zss, no content server running) and a bare window
# of the box's size are started alternately under Wine, several rounds. A
# driver under Wine measures each from just before it starts the process
# until a window of that process is visible, and reads the process's commit
# charge then (and again once it has settled); it prints both programs'
# figures and the ratios.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
rounds=${1:-7}
bash "$top/scripts/setup.sh" "$build"
cmake --build "$build" --target startup_bench bare_window vexabox default_skin

work="$build/bench-startup"
rm -rf "$work"
mkdir -p "$work/box" "$work/bare"
cp "$build/dist/vexabox.exe" "$build/dist/default.zss" "$work/box/"
cp "$build/bench/bare_window.exe" "$work/bare/"

export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
source "$top/scripts/xvfb.sh"
trap 'wineserver -k 2>/dev/null || true; kill ${_vexa_xvfb_pid:-} 2>/dev/null || true' EXIT
# The box checks the built-in content server at start; none may answer.
host=$(sed -n 's/^VEXA_CONTENT_HOST:STRING=//p' "$build/CMakeCache.txt")
if command -v curl >/dev/null && curl -s -o /dev/null --max-time 1 "http://${host:-127.0.0.1:18080}/"; then
    echo "startup: something answers on ${host:-127.0.0.1:18080}; stop it first" >&2
    exit 1
fi
wine "$build/bench/startup_bench.exe" --rounds "$rounds" \
    --program box "$(winepath -w "$work/box/vexabox.exe")" \
    --program bare "$(winepath -w "$work/bare/bare_window.exe")"
