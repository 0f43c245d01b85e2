#!/usr/bin/env bash
# Player benchmark: the live player with its control registered, idle
# (started with "NULL": window and control up, nothing playing) and playing
# the stand-in control's test card (25 frames a second), beside a bare Win32
# window, each started under Wine in turn for several rounds. Each is left to
# settle, then its process is measured from the host: CPU time (user +
# system, /proc/PID/stat) over a few seconds, and private memory (RssAnon,
# /proc/PID/status) at the end. Prints the medians side by side.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
rounds=${1:-3}
seconds=${2:-5}
bash "$top/scripts/setup.sh" "$build"
cmake --build "$build" --target bare_window VEXAPlayer player_skin

work="$build/bench-player"
rm -rf "$work"
mkdir -p "$work/tv" "$work/bare"
cp "$build/dist/tv/"* "$work/tv/"
cp "$build/bench/bare_window.exe" "$work/bare/"

export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
source "$top/scripts/xvfb.sh"
# No live server: the control plays its test card (bench/live.sh plays streams).
export VEXA_LIVE_SERVER=127.0.0.1:1
control="$(winepath -w "$work/tv/VEXAPlayer.ocx")"
trap 'wine regsvr32 /s /u "$control" 2>/dev/null || true; wineserver -k 2>/dev/null || true; kill ${_vexa_xvfb_pid:-} 2>/dev/null || true' EXIT
wine regsvr32 /s "$control"
ticks=$(getconf CLK_TCK)

# measure NAME FOLDER PROGRAM ARGUMENT SETTLE_SECONDS -> "cpu% privateMB"
measure() {
    local folder=$2 program=$3 argument=$4 settle=$5 pid="" i
    (cd "$folder" && wine "$program" $argument >/dev/null 2>&1 &)
    for i in $(seq 1 300); do
        pid=$(pgrep -f "$program" | head -1 || true)
        [ -n "$pid" ] && break
        sleep 0.1
    done
    [ -n "$pid" ] || { echo "player bench: $1 did not start" >&2; exit 1; }
    sleep "$settle"
    local before after
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    sleep "$seconds"
    after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    local anon
    anon=$(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status")
    kill "$pid" 2>/dev/null || true
    for i in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    python3 -c "print('%.2f %.2f' % (100.0 * ($after - $before) / $ticks / $seconds, $anon / 1024.0))"
}

declare -A cpu mem
for round in $(seq 1 "$rounds"); do
    for case in bare idle playing; do
        case $case in
        bare) read -r c m <<< "$(measure bare "$work/bare" bare_window.exe "" 2)" ;;
        idle) read -r c m <<< "$(measure idle "$work/tv" VEXAPlayer.exe NULL 3)" ;;
        # The control comes on show 5 s after the play.
        playing) read -r c m <<< "$(measure playing "$work/tv" VEXAPlayer.exe benchcard 7)" ;;
        esac
        cpu[$case]="${cpu[$case]:-} $c"
        mem[$case]="${mem[$case]:-} $m"
    done
done
python3 - "$rounds" "$seconds" "${cpu[bare]}" "${mem[bare]}" "${cpu[idle]}" "${mem[idle]}" "${cpu[playing]}" "${mem[playing]}" <<'PY'
import statistics, sys
rounds, seconds = sys.argv[1], sys.argv[2]
vals = [[float(x) for x in a.split()] for a in sys.argv[3:]]
names = ["bare window", "player idle", "player playing"]
print(f"player: medians over {rounds} rounds, CPU over {seconds} s, measured from the host")
print(f"  {'':16} {'CPU %':>8} {'private MB':>12}")
for i, name in enumerate(names):
    print(f"  {name:16} {statistics.median(vals[2*i]):8.2f} {statistics.median(vals[2*i+1]):12.2f}")
bare = statistics.median(vals[1])
if bare > 0:
    print(f"  private memory beside the bare window: idle {statistics.median(vals[3])/bare:.2f}x, playing {statistics.median(vals[5])/bare:.2f}x")
PY
