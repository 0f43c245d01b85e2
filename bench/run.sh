#!/usr/bin/env bash
# Install benchmark: publishes a release of about 50 MB in a few hundred
# files, serves it from the demo server on loopback, fetches every file with
# one process of the host's curl, then has the update service install the
# same release under Wine; the two take turns for a few rounds (the first
# argument, 3 by default), and the medians of both rates and their ratio are
# printed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
bash "$top/scripts/setup.sh" "$build"
command -v curl >/dev/null || apt-get install -y -qq curl >/dev/null
cmake --build "$build" --target install_bench vexapublish vexademoserver

work="$build/bench-work"
rm -rf "$work"
mkdir -p "$work/release"
# 320 files in 8 folders, sizes spread from 4 KB to about 300 KB: ~50 MB.
python3 - "$work/release" <<'PY'
import os, random, sys
root = sys.argv[1]
random.seed(7)
total = 0
for i in range(320):
    folder = os.path.join(root, f"pack{i % 8}")
    os.makedirs(folder, exist_ok=True)
    size = random.randint(4 * 1024, 300 * 1024)
    with open(os.path.join(folder, f"file{i:03}.bin"), "wb") as f:
        f.write(os.urandom(size))
    total += size
print(f"release: 320 files, {total / 1048576:.1f} MB")
PY

export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
source "$top/scripts/xvfb.sh"
port=18099
wine "$build/tools/vexapublish.exe" --release "$(winepath -w "$work/release")" --out "$(winepath -w "$work/server")" \
    --version 1.0.0.1 --base-url "http://127.0.0.1:$port" >/dev/null
# A build that checks signatures takes only a signed release: the release is
# signed as the publisher signs it, with the build's own signing key.
signing_key=$(sed -n 's/^VEXA_RELEASE_SIGNING_KEY:FILEPATH=//p' "$build/CMakeCache.txt")
public_key=$(sed -n 's/^VEXA_RELEASE_PUBLIC_KEY:STRING=//p' "$build/CMakeCache.txt")
if [ "$public_key" = "OFF" ]; then
    echo "release: unsigned (the build checks no signatures)"
else
    [ -n "$signing_key" ] || signing_key="$build/release-keys/demo-private.pem"
    if [ ! -f "$signing_key" ]; then
        echo "bench: the build checks signatures but no signing key is known (VEXA_RELEASE_SIGNING_KEY)" >&2
        exit 1
    fi
    "$build/host-tools/tools/signer/vexasign" --key "$signing_key" --tree "$work/server" >/dev/null
    echo "release: signed with $(basename "$signing_key")"
fi
wine "$build/tools/vexademoserver.exe" --root "$(winepath -w "$work/server")" --port $port --idle-exit 120 \
    > "$work/server.log" 2>&1 &
trap 'wineserver -k 2>/dev/null || true; kill ${_vexa_xvfb_pid:-} 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do curl -s -o /dev/null "http://127.0.0.1:$port/vexabox/update.xml" && break; sleep 0.1; done

grep -o '<url>[^<]*</url>' "$work/server/vexabox/update.xml" | sed -e 's/<[^>]*>//g' > "$work/urls.txt"
bytes_of() { du -sb "$1" | cut -f1; }

# The baseline: one native curl process fetching the files one after another,
# a new connection for each ("Connection: close"), as the update service does;
# xargs splits the list into batches should the command line grow too long.
# Taking turns keeps a busy moment of the machine from deciding the ratio.
rounds=${1:-3}
curl_rates=()
service_rates=()
for round in $(seq 1 "$rounds"); do
    rm -rf "$work/curl" "$work/install"
    mkdir -p "$work/curl"
    start=$(date +%s.%N)
    (cd "$work/curl" && xargs curl -s -S -H "Connection: close" --remote-name-all < "$work/urls.txt")
    end=$(date +%s.%N)
    curl_line=$(python3 -c "import sys; b,s,e=int(sys.argv[1]),float(sys.argv[2]),float(sys.argv[3]); print(f'{b/1048576:.1f} MB in {e-s:.2f} s = {b/1048576/(e-s):.1f} MB/s')" "$(bytes_of "$work/curl")" "$start" "$end")
    echo "round $round: curl (native, one process, a connection per file): $curl_line"
    bench_out=$(wine "$build/bench/install_bench.exe" --server "127.0.0.1:$port" --folder "$(winepath -w "$work")\\install")
    service_line=$(grep '^update service:' <<<"$bench_out")
    echo "round $round: $service_line"
    grep '^signature checks:' <<<"$bench_out" | sed -e "s/^/round $round: /" || true
    curl_rates+=("$(sed -e 's/.*= \([0-9.]*\) MB\/s/\1/' <<<"$curl_line")")
    service_rates+=("$(sed -e 's/.*= \([0-9.]*\) MB\/s/\1/' <<<"$service_line")")
done
python3 - "${curl_rates[*]}" "${service_rates[*]}" <<'PY'
import statistics, sys
curl = statistics.median(float(r) for r in sys.argv[1].split())
service = statistics.median(float(r) for r in sys.argv[2].split())
print(f"median: curl {curl:.1f} MB/s, update service {service:.1f} MB/s")
print(f"ratio update service / curl: {service / curl:.2f}x (goal >= 0.5x)")
PY
