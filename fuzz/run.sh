#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs them side by side, each for
# the given seconds (default 30) from the committed seed corpus. Any finding
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
clang=$(command -v clang++ || command -v clang++-14)
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEX_FUZZ=ON \
  -DQUORVEX_TESTS=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)"
targets=(number_reader text_reader line_editor screen_ops)
logs=$(mktemp -d)
pids=()
for target in "${targets[@]}"; do
  mkdir -p "$logs/$target"
  cp fuzz/corpus/"$target"/* "$logs/$target"/
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    build-fuzz/fuzz/fuzz_"$target" -max_total_time="$seconds" -max_len=1024 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/ "$logs/$target" >"$logs/$target.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!targets[@]}"; do
  status=0
  wait "${pids[$i]}" || status=$?
  echo "== fuzz_${targets[$i]} for ${seconds}s"
  grep -E 'stat::number_of_executed_units|^Done|ERROR|invariant|runtime error|SUMMARY' "$logs/${targets[$i]}.log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz_${targets[$i]} found a failure (status $status)"
    failed=1
  fi
done
rm -rf "$logs"
exit "$failed"
