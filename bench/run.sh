#!/usr/bin/env bash
# Install benchmark: publishes a release of about 50 MB in a few hundred
# files, serves it from the demo server on loopback, fetches every file with
# the host's curl, then has the update service install the same release
# under Wine, and prints both rates.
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
wine "$build/tools/vexademoserver.exe" --root "$(winepath -w "$work/server")" --port $port --idle-exit 120 \
    > "$work/server.log" 2>&1 &
trap 'wineserver -k 2>/dev/null || true; kill ${_vexa_xvfb_pid:-} 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do curl -s -o /dev/null "http://127.0.0.1:$port/vexabox/update.xml" && break; sleep 0.1; done

grep -o '<url>[^<]*</url>' "$work/server/vexabox/update.xml" | sed -e 's/<[^>]*>//g' > "$work/urls.txt"
mkdir -p "$work/curl"
start=$(date +%s.%N)
(cd "$work/curl" && xargs -n 1 curl -s -S -O < "$work/urls.txt")
end=$(date +%s.%N)
bytes=$(du -sb "$work/curl" | cut -f1)
python3 -c "import sys; b,s,e=int(sys.argv[1]),float(sys.argv[2]),float(sys.argv[3]); print(f'curl (native, one file after another): {b/1048576:.1f} MB in {e-s:.2f} s = {b/1048576/(e-s):.1f} MB/s')" "$bytes" "$start" "$end"

wine "$build/bench/install_bench.exe" --server "127.0.0.1:$port" --folder "$(winepath -w "$work")\\install"
