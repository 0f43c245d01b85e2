#!/usr/bin/env bash
# Installs what is missing, builds, and plays the launcher's first run under
# Wine: the demo content server serves the published release (build/dist/),
# the launcher starts from an empty download folder in setup mode, installs
# the release into build/demo/VEXA and hands over to the installed launcher.
# With a display you click "下一步" yourself; without one a private Xvfb is
# used, the driver clicks, and a screenshot of the installed launcher is
# saved and its path printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"

bash "$top/scripts/setup.sh" "$build"
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" >/dev/null
else
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" >/dev/null
fi
cmake --build "$build" --target vexabox vexabox_demo default_skin demo_release demo_release_quick vexademoserver vexademodriver

# The demo has its own Wine prefix and folders.
prefix="$build/wineprefix-demo"
[ -f "$prefix/.booted" ] || "$top/scripts/wine-boot.sh" "$prefix"
demo="$build/demo"
rm -rf "$demo"
mkdir -p "$demo/download"
# The demo's own copy of the launcher and its own release: the same program
# as the shipped one, except that its feed reader starts 3 s after the box
# opens instead of two minutes, so the notices come while you watch.
cp "$build/demo-dist/vexabox.exe" "$demo/download/"

export WINEPREFIX="$prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
interactive=0
[ -n "${DISPLAY:-}" ] && interactive=1
source "$top/scripts/xvfb.sh"

port=$(grep -E '^VEXA_CONTENT_HOST:' "$build/CMakeCache.txt" | sed -e 's/.*://')
cleanup() {
    wineserver -k 2>/dev/null || true
    kill ${_vexa_xvfb_pid:-} 2>/dev/null || true
}
trap cleanup EXIT
wine "$build/tools/vexademoserver.exe" --root "$(winepath -w "$build/server-demo")" --port "$port" --idle-exit 900 \
    > "$demo/server.log" 2>&1 &
target="$(winepath -w "$demo")\\VEXA"

if [ $interactive -eq 1 ]; then
    echo "[demo] the launcher starts in setup mode; press 下一步 to install into the proposed folder"
    echo "[demo] (or type $target); exit the installed launcher from its tray menu"
    echo "[demo] a few seconds after the box opens, notices of the demo feeds rise from the task bar,"
    echo "[demo] and the live feed (/rss/live.xml) brings a new one every minute"
    (cd "$demo/download" && wine vexabox.exe)
    # The setup launcher has handed over; wait for the installed one.
    while pgrep -f 'vexabox.exe' >/dev/null; do sleep 1; done
    exit 0
fi

(cd "$demo/download" && wine vexabox.exe >/dev/null 2>&1 &)
wine "$build/tools/vexademodriver.exe" --install-to "$target" --timeout 120
shot="$build/demo-screenshot.png"
sleep 1  # the box's first paint, then the picture
import -window root -crop 351x281+0+0 "$shot"
echo "[demo] installed into $demo/VEXA:"
(cd "$demo/VEXA" && find . -type f | sort | sed -e 's/^/[demo]   /')
echo "[demo] screenshot: $shot"

# The installed launcher's feed reader fetches the subscription list and the
# feeds; the first notice rises at the bottom right of the screen.
placed=$(wine "$build/tools/vexademodriver.exe" --notice yes --timeout 60 | grep '^notice ' || true)
if [ -n "$placed" ]; then
    read -r _ x y w h <<< "$placed"
    notice="$build/demo-notice.png"
    import -window root -crop "${w}x${h}+${x}+${y}" "$notice"
    echo "[demo] notice screenshot: $notice"
else
    echo "[demo] no notice rose within a minute" >&2
    exit 1
fi

# On to the live player, as the Live TV tile starts it: its control is not
# registered in this prefix yet, so the player first runs the registration
# program beside it. Once the control has its name list the channel panel
# opens on the hot news with the server's channels; the driver plays the
# first channel on the air, which the demo server streams, and takes the
# picture once the video moves.
(cd "$demo/VEXA/tv" && wine VEXAPlayer.exe NULL >/dev/null 2>&1 &)
placed=$(wine "$build/tools/vexademodriver.exe" --player yes --timeout 60 | grep '^player ' || true)
if [ -n "$placed" ]; then
    read -r _ x y w h <<< "$placed"
    playing="$build/demo-player.png"
    import -window root -crop "${w}x${h}+${x}+${y}" "$playing"
    echo "[demo] player screenshot: $playing"
else
    echo "[demo] the player did not start playing within a minute" >&2
    exit 1
fi
