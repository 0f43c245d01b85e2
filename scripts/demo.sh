#!/usr/bin/env bash
# Installs what is missing, builds, and shows the launcher under Wine. With
# no display it runs on a private Xvfb, saves a screenshot of the box and
# prints its path.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"

bash "$top/scripts/setup.sh" "$build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" >/dev/null
cmake --build "$build" --target vexabox default_skin

# The demo has its own Wine prefix and install folder.
prefix="$build/wineprefix-demo"
[ -f "$prefix/.booted" ] || "$top/scripts/wine-boot.sh" "$prefix"
demo="$build/demo"
mkdir -p "$demo"
cp "$build/dist/vexabox.exe" "$build/dist/default.zss" "$demo/"

export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8

if [ -n "${DISPLAY:-}" ]; then
    echo "[demo] starting the launcher on $DISPLAY (exit it from its tray menu)"
    cd "$demo" && exec wine vexabox.exe
fi

source "$top/scripts/xvfb.sh"
(cd "$demo" && wine vexabox.exe >/dev/null 2>&1 &)
trap 'wineserver -k 2>/dev/null || true; kill ${_vexa_xvfb_pid:-} 2>/dev/null || true' EXIT

# Wait for the box and its two panels (three windows titled or owned by it).
for _ in $(seq 1 300); do
    if xwininfo -root -tree 2>/dev/null | grep -q '"VEXA Box"'; then break; fi
    sleep 0.1
done
xwininfo -root -tree 2>/dev/null | grep -q '"VEXA Box"' || { echo "[demo] the launcher did not appear" >&2; exit 1; }
for _ in $(seq 1 50); do
    [ "$(xwininfo -root -tree 2>/dev/null | grep -c '336x1[04][24]')" -ge 2 ] && break
    sleep 0.1
done
sleep 0.5  # let the first paint of the panels land before the picture
shot="$build/demo-screenshot.png"
import -window root -crop 351x281+0+0 "$shot"
echo "[demo] screenshot: $shot"
