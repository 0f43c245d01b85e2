#!/usr/bin/env bash
# Live player benchmark: the live player playing the demo server's Motion
# JPEG streams at 25 frames a second, 320 x 240 ("vexa-news") and 640 x 480
# ("vexa-sports@640x480"), beside the same player idle ("NULL": window and
# control up, nothing playing) as the baseline of the same run. Each is
# started under Wine in turn and measured from the host once its picture is
# on show: CPU time (user + system, /proc/PID/stat) over the given seconds
# (60 by default) as a share of one core, and private memory (RssAnon,
# /proc/PID/status) every 10 s. The demo server closes each stream after a
# set number of frames, a little after the measurement: the control then
# shows what it still holds and logs the frames it showed, and the server
# logs the frames it sent, so the two counts cover the same stream.
#   bench/live.sh [SECONDS]
# Goals: below 10 % of one core at 320 x 240 and 25 % at 640 x 480; no
# frame lost on loopback (every frame sent was shown); memory flat.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
seconds=${1:-60}
bash "$top/scripts/setup.sh" "$build"
cmake --build "$build" --target VEXAPlayer player_skin vexademoserver demo_release

work="$build/bench-live"
rm -rf "$work"
mkdir -p "$work/tv"
cp "$build/dist/tv/"* "$work/tv/"

export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
source "$top/scripts/xvfb.sh"
port=18097
control="$(winepath -w "$work/tv/VEXAPlayer.ocx")"
trap 'wine regsvr32 /s /u "$control" 2>/dev/null || true; wineserver -k 2>/dev/null || true; kill ${_vexa_xvfb_pid:-} 2>/dev/null || true' EXIT
wine regsvr32 /s "$control"
# Each stream runs through the settling and the measurement, then closes.
stream_frames=$(( (seconds + 12) * 25 ))
wine "$build/tools/vexademoserver.exe" --root "$(winepath -w "$build/server")" --port $port --idle-exit 120 \
    --count-port 0 --stream-frames $stream_frames > "$work/server.log" 2>&1 &
for _ in $(seq 1 200); do grep -q "^serving" "$work/server.log" 2>/dev/null && break; sleep 0.1; done
grep -q "^serving" "$work/server.log" || { echo "live bench: the demo server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
export VEXA_LIVE_SERVER="127.0.0.1:$port"
ticks=$(getconf CLK_TCK)

# measure NAME PLAY_ID -> "cpu% firstMB lastMB maxMB"
measure() {
    local name=$1 id=$2 pid="" i candidate log="$work/$1.log"
    rm -f "$log"
    # Only a player this run starts, in this prefix, is measured (and killed).
    local others
    others=" $(pgrep -f "VEXAPlayer.exe" | tr '\n' ' ') "
    (cd "$work/tv" && VEXA_PLAYER_LOG="$(winepath -w "$log")" wine VEXAPlayer.exe "$id" >/dev/null 2>&1 &)
    for i in $(seq 1 300); do
        for candidate in $(pgrep -f "VEXAPlayer.exe" || true); do
            case "$others" in *" $candidate "*) continue ;; esac
            tr '\0' '\n' < "/proc/$candidate/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" || continue
            pid=$candidate
            break
        done
        [ -n "$pid" ] && break
        sleep 0.1
    done
    [ -n "$pid" ] || { echo "live bench: the player did not start for $name" >&2; exit 1; }
    if [ "$id" != NULL ]; then
        for i in $(seq 1 300); do grep -q 'event 1 "Play!"' "$log" 2>/dev/null && break; sleep 0.1; done
        grep -q 'event 1 "Play!"' "$log" || { echo "live bench: $name never played" >&2; cat "$log" >&2; exit 1; }
    fi
    # The control comes on show 5 s after the play, in place of the intro;
    # the measurement starts once it has settled there.
    sleep 6
    local before after samples="" t
    before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    for ((t = 0; t < seconds; t += 10)); do
        samples="$samples $(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status")"
        sleep $((seconds - t < 10 ? seconds - t : 10))
    done
    after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
    samples="$samples $(awk '/^RssAnon:/ {print $2}' "/proc/$pid/status")"
    # The stream closes by itself: wait for the control's count of it.
    if [ "$id" != NULL ]; then
        for i in $(seq 1 400); do grep -q '^frames ' "$log" 2>/dev/null && break; sleep 0.1; done
    fi
    kill "$pid" 2>/dev/null || true
    for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    python3 -c "
s = [int(x) / 1024.0 for x in '$samples'.split()]
print('%.2f %.2f %.2f %.2f' % (100.0 * ($after - $before) / $ticks / $seconds, s[0], s[-1], max(s)))"
}

read -r idle_cpu idle_first idle_last idle_max <<< "$(measure idle NULL)"
read -r small_cpu small_first small_last small_max <<< "$(measure small vexa-news)"
read -r large_cpu large_first large_last large_max <<< "$(measure large 'vexa-sports@640x480')"

python3 - "$seconds" "$work" <<PY
import re, sys
seconds, work = sys.argv[1], sys.argv[2]
server = open(work + "/server.log", encoding="utf-8", errors="replace").read()

def sent(playid):
    counts = re.findall(r"stream /vexalive/" + re.escape(playid) + r"\.mjpg: (\d+) frames sent", server)
    return int(counts[0]) if counts else None

def frames(name):
    lines = [l for l in open(work + "/" + name + ".log", encoding="utf-8", errors="replace") if l.startswith("frames ")]
    return [int(x) for x in re.findall(r"\d+", lines[0])] if lines else None

rows = [("idle (baseline)", "idle", $idle_cpu, $idle_first, $idle_last, $idle_max, None, None),
        ("320 x 240", "small", $small_cpu, $small_first, $small_last, $small_max, "vexa-news", 10.0),
        ("640 x 480", "large", $large_cpu, $large_first, $large_last, $large_max, "vexa-sports@640x480", 25.0)]
print(f"live player: 25 frames a second from the demo server, CPU over {seconds} s, measured from the host")
print(f"  {'':16} {'CPU %':>7} {'goal':>6} {'over idle':>9} {'RssAnon MB first/last/max':>27}  frames")
idle = rows[0][2]
for name, log, cpu, first, last, peak, playid, goal in rows:
    text = f"  {name:16} {cpu:7.2f} {('< %g' % goal) if goal else '':>6} {cpu - idle:9.2f} {first:9.1f}/{last:.1f}/{peak:.1f}   "
    if playid:
        f, n = frames(log), sent(playid)
        if f and n is not None:
            shown, decoded, lost, bad = f
            verdict = "no loss" if lost == 0 and bad == 0 and shown == n else "LOSS"
            text += f"sent {n}, shown {shown}, decoded {decoded}, lost {lost}, bad {bad} ({verdict})"
        else:
            text += "no frame counts (see the logs in " + work + ")"
        text += "; memory " + ("flat" if last - first < 2.0 else f"grew {last - first:.1f} MB")
    print(text)
PY
