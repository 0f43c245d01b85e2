#!/usr/bin/env bash
# Builds the fuzz targets in build-fuzz/ (clang, libFuzzer, the address and
# undefined-behaviour sanitizers, every library instrumented), replays every
# regression input kept in fuzz/regressions, then runs each target for the
# given number of seconds (default 60; 0 only replays) from its seeds, its
# regression inputs and the corpus kept from earlier runs. Fails on any
# crash, leak, undefined behaviour, failed check or slow input and prints
# where the reproducer was kept. Ends with one line per target: executions,
# executions per second, coverage (libFuzzer's cov and ft) and corpus size.
#
# VEXA_FUZZ_JOBS sets how many targets run at once (default: the cores).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
build="$top/build-fuzz"
out="$build/fuzz"
jobs=${VEXA_FUZZ_JOBS:-$(nproc)}

case "$seconds" in '' | *[!0-9]*) echo "usage: $0 [seconds]" >&2; exit 2 ;; esac

VEXA_SETUP_WINE=0 bash "$top/scripts/setup.sh"

echo "[fuzz] building the fuzz targets in $build"
if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$top" -B "$build" >/dev/null
else
    cmake -S "$top" -B "$build" -G Ninja -DVEXA_HOST=ON -DVEXA_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$build"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:symbolize=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
if [ -x /usr/bin/llvm-symbolizer-14 ]; then
    export ASAN_SYMBOLIZER_PATH=/usr/bin/llvm-symbolizer-14
fi
# The targets' temporary folders go here, so a crashed run leaves nothing
# elsewhere.
export TMPDIR="$out/tmp"
rm -rf "$TMPDIR"
mkdir -p "$TMPDIR" "$out/logs"

# One line per target (written by fuzz/CMakeLists.txt): name, program,
# seeds, max_len, dictionary, regression folders separated by '|'.
mapfile -t targets <"$out/targets.tsv"

regression_files() {
    local folder folders
    IFS='|' read -ra folders <<<"$1"
    for folder in "${folders[@]}"; do
        [ -d "$folder" ] || continue
        find "$folder" -maxdepth 1 -type f | sort
    done
}

# --- replay -------------------------------------------------------------------
failed=0
for line in "${targets[@]}"; do
    IFS=$'\t' read -r name program seeds maxlen dict folders <<<"$line"
    mapfile -t files < <(regression_files "$folders")
    [ ${#files[@]} -gt 0 ] || continue
    log="$out/logs/$name.replay.log"
    if "$program" "${files[@]}" >"$log" 2>&1; then
        echo "[fuzz] $name: ${#files[@]} regression inputs pass"
    else
        failed=1
        echo "[fuzz] $name: a regression input fails (log: $log)"
        grep -E '^Running: ' "$log" | tail -n1 | sed 's/^Running: /[fuzz]   input: /'
        tail -n 30 "$log" | sed 's/^/    /'
    fi
done
if [ $failed -ne 0 ]; then
    echo "[fuzz] regression inputs fail"
    exit 1
fi
if [ "$seconds" -eq 0 ]; then
    exit 0
fi

# --- fuzzing ------------------------------------------------------------------
run_target() {
    local name=$1 program=$2 seeds=$3 maxlen=$4 dict=$5 folder folders
    IFS='|' read -ra folders <<<"$6"
    local corpus="$out/corpus/$name" artifacts="$out/artifacts/$name"
    mkdir -p "$corpus" "$artifacts"
    local args=(-max_total_time="$seconds" -print_final_stats=1 -max_len="$maxlen" -timeout=10
        -rss_limit_mb=2048 -artifact_prefix="$artifacts/")
    [ "$dict" = - ] || args+=(-dict="$dict")
    # New inputs go to the first folder, the kept corpus; the others are read.
    local dirs=("$corpus")
    [ -d "$seeds" ] && dirs+=("$seeds")
    for folder in "${folders[@]}"; do
        [ -d "$folder" ] && dirs+=("$folder")
    done
    local rc=0
    "$program" "${args[@]}" "${dirs[@]}" >"$out/logs/$name.log" 2>&1 || rc=$?
    echo "$rc" >"$out/logs/$name.rc"
}

echo "[fuzz] running ${#targets[@]} targets for $seconds s each, $jobs at a time"
running=0
for line in "${targets[@]}"; do
    IFS=$'\t' read -r name program seeds maxlen dict folders <<<"$line"
    rm -f "$out/logs/$name.rc"
    if [ $running -ge "$jobs" ]; then
        wait -n || true
        running=$((running - 1))
    fi
    run_target "$name" "$program" "$seeds" "$maxlen" "$dict" "$folders" &
    running=$((running + 1))
done
wait || true

failed=0
summary=()
for line in "${targets[@]}"; do
    IFS=$'\t' read -r name program _ _ _ _ <<<"$line"
    log="$out/logs/$name.log"
    rc=$(cat "$out/logs/$name.rc" 2>/dev/null || echo "?")
    if [ "$rc" != 0 ]; then
        failed=1
        summary+=("$(printf '%-15s FAILED (exit %s), log %s' "$name" "$rc" "$log")")
        echo "[fuzz] $name failed (exit $rc); log: $log"
        grep -E '==fuzz check failed==|^==[0-9]+==ERROR|runtime error|^SUMMARY|ERROR: libFuzzer' "$log" | head -n 5 | sed 's/^/    /' || true
        artifact=$(sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$log" | tail -n1)
        if [ -n "$artifact" ]; then
            echo "[fuzz]   reproducer kept in $artifact"
            echo "[fuzz]   replay with: $program $artifact"
            echo "[fuzz]   once fixed, keep it as fuzz/regressions/$name/<what-it-is>"
        fi
        continue
    fi
    status=$(grep -E '(DONE|pulse|NEW|REDUCE|INITED).*cov: ' "$log" | tail -n1)
    cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
    ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")
    corp=$(sed -n 's/.* corp: \([0-9]*\)\/.*/\1/p' <<<"$status")
    runs=$(sed -n 's/^stat::number_of_executed_units: *\([0-9]*\).*/\1/p' "$log")
    speed=$(sed -n 's/^stat::average_exec_per_sec: *\([0-9]*\).*/\1/p' "$log")
    summary+=("$(printf '%-15s %10s runs %8s exec/s   cov %5s   ft %6s   corpus %5s' \
        "$name" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}")")
done

echo "[fuzz] summary ($seconds s per target):"
printf '[fuzz]   %s\n' "${summary[@]}"
rm -rf "$TMPDIR"
if [ $failed -ne 0 ]; then
    echo "[fuzz] FAILED"
    exit 1
fi
echo "[fuzz] all targets clean"
