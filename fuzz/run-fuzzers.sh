#!/usr/bin/env bash
# Builds the decoder fuzzers (AMF packets, AMF3 values, the country tree's JSON, the offline store's splitter of it, the name order) with clang (libFuzzer, AddressSanitizer, UBSan) in build-fuzz/
# and runs each of them.
#   fuzz/run-fuzzers.sh               20000 runs per target (the bounded run of ./test)
#   fuzz/run-fuzzers.sh 500000        that many runs per target
#   fuzz/run-fuzzers.sh --max_total_time=600   each target for that many seconds
#   fuzz/run-fuzzers.sh --forever     all targets at once until interrupted
# Seeds come from fuzz/corpus/<target>/ and are never written to; what the fuzzers find goes to
# build-fuzz/corpus/<target>/, crashes to build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-fuzz
targets=(fuzz-amf-packet fuzz-amf3-value fuzz-countries-json fuzz-tree-splitter fuzz-name-order)

mode=(-runs=20000)
forever=0
case "${1:-}" in
  "") ;;
  --forever) mode=(); forever=1 ;;
  --max_total_time=*) mode=("-max_total_time=${1#--max_total_time=}") ;;
  *[!0-9]*) echo "usage: $0 [RUNS|--max_total_time=SECONDS|--forever]" >&2; exit 2 ;;
  *) mode=("-runs=$1") ;;
esac

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tarvelo-ccache}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DTARVELO_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target "${targets[@]}" -j "$(nproc 2>/dev/null || echo 2)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/crashes"

run() { # target
  local t=$1
  mkdir -p "$build/corpus/$t"
  "$build/fuzz/$t" "${mode[@]}" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$t-" \
    "$build/corpus/$t" "$root/fuzz/corpus/$t" 2>"$build/$t.log" \
    || { echo "$t FAILED; see $build/$t.log and $build/crashes/" >&2; tail -n 40 "$build/$t.log" >&2; return 1; }
  echo "$t: $(grep -E '^stat::number_of_executed_units' "$build/$t.log" | awk '{print $2}') runs, no failure"
}

status=0
if [ $forever -eq 1 ]; then
  pids=()
  for t in "${targets[@]}"; do run "$t" & pids+=($!); done
  for p in "${pids[@]}"; do wait "$p" || status=1; done
else
  for t in "${targets[@]}"; do run "$t" || status=1; done
fi
exit $status
