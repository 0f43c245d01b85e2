#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the
# portable format tests with the host compiler, the fuzz targets on their
# regression inputs and for a few seconds each, then all Windows tests
# under Wine on a private Xvfb display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="$top/build"

bash "$top/scripts/setup.sh" "$build"

echo "[test] host build of the portable libraries"
cmake -S "$top" -B "$top/build-host" -G Ninja -DVEXA_HOST=ON >/dev/null
cmake --build "$top/build-host"
(cd "$top/build-host" && ctest --output-on-failure)

echo "[test] fuzz targets: regression inputs, then 5 s each"
bash "$top/scripts/fuzz.sh" 5

echo "[test] Windows build"
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" >/dev/null
else
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" >/dev/null
fi
cmake --build "$build"

source "$top/scripts/xvfb.sh"
export WINEPREFIX="$build/wineprefix"
trap 'wineserver -k 2>/dev/null || true; kill ${_vexa_xvfb_pid:-} 2>/dev/null || true' EXIT
# The prefix's server and its background processes start here, outside
# ctest, with nothing of ctest's open: started by the first test, they would
# keep that test's output (and so the test) open until the last test ended,
# and a long suite would then time that first test out.
wineserver -k 2>/dev/null || true
wineserver -p
WINEDEBUG=-all wine cmd /c exit </dev/null >/dev/null 2>&1 || true
echo "[test] Windows tests under Wine"
cd "$build"
ctest --output-on-failure -j2
