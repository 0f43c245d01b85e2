#!/usr/bin/env bash
# Inflate benchmark: a 100 MB payload compressed with zlib is inflated by
# the installer's inflateFile under Wine and by the same code built for the
# host, in the same run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"
bash "$top/scripts/setup.sh" "$build"
cmake --build "$build" --target inflate_bench
cmake -S "$top" -B "$top/build-host" -G Ninja -DVEXA_HOST=ON >/dev/null
cmake --build "$top/build-host" --target inflate_bench

work="$build/bench-inflate"
rm -rf "$work"
mkdir -p "$work"
# Half random, half repetitive bytes: a payload-like mix of code and data.
python3 - "$work/payload.z" <<'PY'
import os, random, sys, zlib
random.seed(11)
chunks = []
for i in range(100):
    block = os.urandom(512 * 1024) + bytes(random.choice(b"ABCDEFGH") for _ in range(64)) * 8192
    chunks.append(block)
data = b"".join(chunks)
open(sys.argv[1], "wb").write(zlib.compress(data, 6))
print(f"payload: {len(data) / 1048576:.0f} MB, packed {os.path.getsize(sys.argv[1]) / 1048576:.0f} MB")
PY
echo -n "host (native):   "
"$top/build-host/bench/inflate_bench" "$work/payload.z" "$work/host.out"
export WINEPREFIX="$build/wineprefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
source "$top/scripts/xvfb.sh"
trap 'wineserver -k 2>/dev/null || true; kill ${_vexa_xvfb_pid:-} 2>/dev/null || true' EXIT
echo -n "installer (Wine): "
wine "$build/bench/inflate_bench.exe" "$(winepath -w "$work/payload.z")" "$(winepath -w "$work/wine.out")"
cmp "$work/host.out" "$work/wine.out" && echo "both outputs are identical"
